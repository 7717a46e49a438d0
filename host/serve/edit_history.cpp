/*
 * Turns each pair of whole texts into one replaced span, and moves between texts by swapping that
 * span back or forth. Record drops the undone steps, merges or appends the new one, then trims the
 * oldest. Undo and Redo only shift the boundary done_ and leave the step in the deque. Steps hold
 * offsets, not context, so they must be applied in sequence, each to the very text it was made
 * against.
 */
#include "host/serve/edit_history.h"

#include <algorithm>
#include <utility>

namespace motes::host {

EditHistory::Step EditHistory::Difference(const std::string& before, const std::string& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  const std::size_t head = static_cast<std::size_t>(
      std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter), after.begin()).first -
      before.begin());
  // The suffix may use only what the prefix left of the shorter text, so the two never overlap:
  // "aa" to "aaa" gives head 2, tail 0, and "a" inserted at 2.
  const std::size_t tail = static_cast<std::size_t>(
      std::mismatch(before.rbegin(), before.rbegin() + static_cast<std::ptrdiff_t>(shorter - head), after.rbegin())
          .first -
      before.rbegin());
  Step step;
  step.at = head;
  step.removed = before.substr(head, before.size() - head - tail);
  step.inserted = after.substr(head, after.size() - head - tail);
  return step;
}

// Only the length of `from` is used; its bytes are not compared with `current`.
std::string EditHistory::Apply(const std::string& current, std::size_t at, const std::string& from,
                               const std::string& to) {
  std::string text;
  text.reserve(current.size() - from.size() + to.size());
  text.append(current, 0, at);
  text.append(to);
  text.append(current, at + from.size(), std::string::npos);
  return text;
}

void EditHistory::Push(Step step) {
  bytes_ += step.Bytes();
  steps_.push_back(std::move(step));
}

void EditHistory::PopBack() {
  bytes_ -= steps_.back().Bytes();
  steps_.pop_back();
}

void EditHistory::Record(const std::string& before, const std::string& after, const std::string& what,
                         Clock::time_point now) {
  while (steps_.size() > done_) PopBack();
  if (!steps_.empty() && !what.empty() && steps_.back().what == what && now - steps_.back().when <= kMergeWindow) {
    // One step from the text before the last one to `after`.
    const Step& last = steps_.back();
    // Needs `before` to be the text the last step produced.
    const std::string first = Apply(before, last.at, last.inserted, last.removed);
    PopBack();
    if (first != after) {
      Step merged = Difference(first, after);
      merged.what = what;
      // The window restarts with each merge, so changes one second apart keep joining one step
      // however long the drag lasts.
      merged.when = now;
      Push(std::move(merged));
    }
    // (A value dragged back to where it was is no step at all.)
  } else {
    Step step = Difference(before, after);
    step.what = what;
    step.when = now;
    Push(std::move(step));
  }
  while (!steps_.empty() && (steps_.size() > kMaxSteps || bytes_ > maxBytes_)) {
    bytes_ -= steps_.front().Bytes();
    steps_.pop_front();
  }
  // Set last, since merging and trimming both change the count.
  done_ = steps_.size();
}

bool EditHistory::Undo(const std::string& current, std::string* text) {
  if (!CanUndo() || steps_[done_ - 1].at + steps_[done_ - 1].inserted.size() > current.size()) return false;
  --done_;
  Step& step = steps_[done_];
  *text = Apply(current, step.at, step.inserted, step.removed);
  // The next change of the same value starts a step of its own.
  bytes_ -= step.what.size();
  step.what.clear();
  return true;
}

bool EditHistory::Redo(const std::string& current, std::string* text) {
  if (!CanRedo() || steps_[done_].at + steps_[done_].removed.size() > current.size()) return false;
  const Step& step = steps_[done_];
  *text = Apply(current, step.at, step.removed, step.inserted);
  ++done_;
  return true;
}

void EditHistory::Clear() {
  steps_.clear();
  bytes_ = 0;
  done_ = 0;
}

}  // namespace motes::host
