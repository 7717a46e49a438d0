#include "host/serve/edit_history.h"

namespace motes::host {

void EditHistory::Record(const std::string& before, const std::string& after, const std::string& what,
                         Clock::time_point now) {
  steps_.resize(done_);
  if (!steps_.empty() && !what.empty() && steps_.back().what == what && now - steps_.back().when <= kMergeWindow) {
    steps_.back().after = after;
    steps_.back().when = now;
    // A value dragged back to where it was is no step at all.
    if (steps_.back().after == steps_.back().before) steps_.pop_back();
  } else {
    steps_.push_back({before, after, what, now});
  }
  while (steps_.size() > kMaxSteps) steps_.pop_front();
  done_ = steps_.size();
}

bool EditHistory::Undo(std::string* text) {
  if (!CanUndo()) return false;
  --done_;
  *text = steps_[done_].before;
  // The next change of the same value starts a step of its own.
  steps_[done_].what.clear();
  return true;
}

bool EditHistory::Redo(std::string* text) {
  if (!CanRedo()) return false;
  *text = steps_[done_].after;
  ++done_;
  return true;
}

void EditHistory::Clear() {
  steps_.clear();
  done_ = 0;
}

}  // namespace motes::host
