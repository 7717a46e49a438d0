/*
 * Passes frames from many threads to one in frame order, with the changing state under one mutex.
 * WaitForRoom holds a worker back until its frame is close enough to next_, Put files the result
 * by number, and TakeNext removes the frame at next_ and advances it, which makes room. A failed
 * frame must be Put too, or next_ never gets past it.
 */
#include "host/render/frame_window.h"

#include <algorithm>
#include <utility>

namespace motes::host {

FrameWindow::FrameWindow(int32_t first, int32_t last, int32_t span)
    : last_(last), span_(std::max(span, 1)), next_(first) {}

bool FrameWindow::WaitForRoom(int32_t frame) {
  // With next_ 10 and span_ 4, frames 10 to 13 may start; 14 waits until 10 is taken.
  std::unique_lock<std::mutex> lock(mutex_);
  // 64-bit: next_ + span_ may pass the 32-bit range near its end.
  roomMade_.wait(lock, [&] { return stopped_ || int64_t{frame} < int64_t{next_} + span_; });
  return !stopped_;
}

void FrameWindow::Put(EncodedFrame frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_ || frame.frame < next_ || frame.frame > last_) return;
  const int32_t number = frame.frame;
  waiting_[number] = std::move(frame);
  // Later frames need no wake-up: TakeNext looks in waiting_ before it sleeps.
  if (number == next_) frameCame_.notify_all();
}

bool FrameWindow::TakeNext(EncodedFrame* frame, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [&] { return stopped_ || waiting_.count(next_) != 0; };
  if (!frameCame_.wait_for(lock, timeout, ready) || stopped_) return false;
  const auto it = waiting_.find(next_);
  *frame = std::move(it->second);
  waiting_.erase(it);
  ++next_;
  // Wakes all, since each worker waits for its own frame number.
  roomMade_.notify_all();
  return true;
}

int32_t FrameWindow::Next() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_;
}

void FrameWindow::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  waiting_.clear();
  roomMade_.notify_all();
  frameCame_.notify_all();
}

bool FrameWindow::Stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

}  // namespace motes::host
