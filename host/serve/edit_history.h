// Undo and redo for the live scene, as whole documents: each step keeps the
// scene's saved text from before and after one change, so undoing reloads
// exactly what the objects saved then, whatever the change touched
// (a property, a track, a reload from the disk).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace motes::host {

class EditHistory {
 public:
  using Clock = std::chrono::steady_clock;
  // Older steps are forgotten past this many (a scene's text is a few
  // kilobytes; a thousand steps stay within a few megabytes).
  static constexpr std::size_t kMaxSteps = 1000;
  // Changes of one value that follow each other this closely are one step
  // (a slider dragged sends many).
  static constexpr std::chrono::milliseconds kMergeWindow{1500};

  // Records a change from `before` to `after`. `what` names the value it
  // changed ("water/size"); an empty name never merges. Clears the redo
  // steps.
  void Record(const std::string& before, const std::string& after, const std::string& what,
              Clock::time_point now = Clock::now());
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // The text to go back to, and the step is undone; false when there is none.
  bool Undo(std::string* text);
  bool Redo(std::string* text);
  void Clear();

 private:
  struct Step {
    std::string before;
    std::string after;
    std::string what;
    Clock::time_point when;
  };
  std::deque<Step> steps_;
  // Steps done: steps_[0 .. done_) can be undone, the rest redone.
  std::size_t done_ = 0;
};

}  // namespace motes::host
