/*
 * Checks the hand-over of encoded frames from threads that finish them in any order to one writer
 * that needs them in sequence. Put stores a frame, TakeNext gives out the next number or times
 * out, and each take moves the window on, which lets WaitForRoom admit a later frame. Stop ends
 * all of this and releases whoever is waiting.
 */
#include "host/render/frame_window.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace motes::host {
namespace {

using std::chrono::milliseconds;

// The one data byte repeats the number, so a frame taken with another frame's data is noticed.
EncodedFrame Frame(int32_t number) {
  EncodedFrame f;
  f.frame = number;
  f.webp.assign(1, static_cast<uint8_t>(number));
  return f;
}

TEST(FrameWindowTest, FramesPutInAnyOrderAreTakenInOrder) {
  FrameWindow window(10, 14, 8);
  EncodedFrame taken;
  for (int32_t f : {12, 14, 11}) window.Put(Frame(f));
  EXPECT_FALSE(window.TakeNext(&taken, milliseconds(0))) << "frame 10 has not come";
  window.Put(Frame(10));
  for (int32_t expected : {10, 11, 12}) {
    ASSERT_TRUE(window.TakeNext(&taken, milliseconds(0)));
    EXPECT_EQ(taken.frame, expected);
    EXPECT_EQ(taken.webp, std::vector<uint8_t>{static_cast<uint8_t>(expected)});
  }
  EXPECT_FALSE(window.TakeNext(&taken, milliseconds(0))) << "13 is missing, 14 waits";
  window.Put(Frame(13));
  ASSERT_TRUE(window.TakeNext(&taken, milliseconds(0)));
  ASSERT_TRUE(window.TakeNext(&taken, milliseconds(0)));
  EXPECT_EQ(taken.frame, 14);
  EXPECT_EQ(window.Next(), 15);
}

TEST(FrameWindowTest, AFramePastTheSpanWaitsUntilTheWriterCatchesUp) {
  FrameWindow window(0, 99, 3);
  // Frames 0..2 may start at once.
  for (int32_t f : {0, 1, 2}) EXPECT_TRUE(window.WaitForRoom(f));
  std::atomic<bool> started{false};
  std::thread late([&] {
    // With a span of 3, frame 4 needs 4 < next + 3. That fails while the next frame is 1 and holds
    // once it is 2.
    EXPECT_TRUE(window.WaitForRoom(4));
    started = true;
  });
  window.Put(Frame(0));
  EncodedFrame taken;
  ASSERT_TRUE(window.TakeNext(&taken, milliseconds(1000)));
  // Gives a wrongly admitted thread time to set the flag.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(started) << "4 is still three past the next frame, 1";
  window.Put(Frame(1));
  ASSERT_TRUE(window.TakeNext(&taken, milliseconds(1000)));
  late.join();
  EXPECT_TRUE(started);
}

TEST(FrameWindowTest, StopWakesEveryWaiterAndEndsTheRender) {
  FrameWindow window(0, 99, 1);
  std::thread blocked([&] { EXPECT_FALSE(window.WaitForRoom(50)); });
  std::thread writer([&] {
    EncodedFrame taken;
    while (!window.Stopped()) EXPECT_FALSE(window.TakeNext(&taken, milliseconds(1000)));
  });
  std::this_thread::sleep_for(milliseconds(20));
  window.Stop();
  blocked.join();
  writer.join();
  // A frame put after Stop must not become available, though it is the very one due next.
  window.Put(Frame(0));
  EncodedFrame taken;
  EXPECT_FALSE(window.TakeNext(&taken, milliseconds(0))) << "nothing is taken once stopped";
  EXPECT_FALSE(window.WaitForRoom(0));
}

}  // namespace
}  // namespace motes::host
