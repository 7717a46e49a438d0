/*
 * Checks the text of the progress line, worked out from frames done, total and seconds, and that a
 * disabled bar leaves its stream untouched.
 */
#include "host/render/progress_bar.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(ProgressBarTest, LineShowsFramesRateAndTimeLeft) {
  EXPECT_EQ(ProgressBar::Line(0, 10, 0.0), "[..............................] 0/10 frames");
  // Half of 30 cells are filled; 5 frames in 2 s give 2.5 fps, and the 5 left take 2 s.
  EXPECT_EQ(ProgressBar::Line(5, 10, 2.0), "[###############...............] 5/10 frames  2.5 fps  2 s left");
  EXPECT_EQ(ProgressBar::Line(10, 10, 4.0), "[##############################] 10/10 frames  2.5 fps  0 s left");
  EXPECT_EQ(ProgressBar::Line(1, 2, 1.0, "replaying 0-1"),
            "replaying 0-1 [###############...............] 1/2 frames  1.0 fps  1 s left");
}

TEST(ProgressBarTest, DisabledBarWritesNothing) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  ProgressBar bar(10, false, sink);
  bar.Update(3);
  bar.Finish();
  // Both bars share the stream, so this must precede the second.
  EXPECT_EQ(std::ftell(sink), 0);
  ProgressBar shown(10, true, sink);
  shown.Update(10);
  shown.Finish();
  EXPECT_GT(std::ftell(sink), 0);
  std::fclose(sink);
}

}  // namespace
}  // namespace motes::host
