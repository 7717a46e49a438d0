// Undo and redo for the live scene. A step keeps what one change did to
// the scene's saved text: where the texts differ, the bytes there before
// and after (a slider moved is a few bytes of a scene of megabytes).
// Undoing rebuilds exactly the text the objects saved before the change,
// whatever it touched (a property, a track, a reload from the disk).
//
// Bound: at most kMaxSteps steps holding at most kMaxBytes of changed text
// together (by default); the oldest steps go first. A change larger than
// the byte bound on its own is not kept, nor are the steps before it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace motes::host {

class EditHistory {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxSteps = 1000;
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
  // Changes of one value that follow each other this closely are one step
  // (a slider dragged sends many).
  static constexpr std::chrono::milliseconds kMergeWindow{1500};

  explicit EditHistory(std::size_t maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}

  // Records a change from `before` to `after`. `what` names the value it
  // changed ("water/size"); an empty name never merges. Clears the redo
  // steps.
  void Record(const std::string& before, const std::string& after, const std::string& what,
              Clock::time_point now = Clock::now());
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // From `current`, the text after the last step done: the text before it
  // in `text`, and the step is undone; false when there is none.
  bool Undo(const std::string& current, std::string* text);
  // From `current`, the text before the next step: the text after it.
  bool Redo(const std::string& current, std::string* text);
  void Clear();

  std::size_t Steps() const { return steps_.size(); }
  // Bytes the steps hold, what the bound counts.
  std::size_t Bytes() const { return bytes_; }

 private:
  // before = text[0, at) + removed + tail, after = text[0, at) + inserted
  // + the same tail.
  struct Step {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    std::string what;
    Clock::time_point when;
    std::size_t Bytes() const { return sizeof(Step) + removed.size() + inserted.size() + what.size(); }
  };
  static Step Difference(const std::string& before, const std::string& after);
  // `current` with `from` at `at` replaced by `to`.
  static std::string Apply(const std::string& current, std::size_t at, const std::string& from, const std::string& to);
  void Push(Step step);
  void PopBack();

  std::size_t maxBytes_;
  std::deque<Step> steps_;
  std::size_t bytes_ = 0;
  // Steps done: steps_[0 .. done_) can be undone, the rest redone.
  std::size_t done_ = 0;
};

}  // namespace motes::host
