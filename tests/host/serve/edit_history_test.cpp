#include "host/serve/edit_history.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(EditHistoryTest, ASliderDragIsOneStepAndANewChangeDropsTheRedoSteps) {
  EditHistory history;
  const auto t0 = EditHistory::Clock::now();
  const auto soon = std::chrono::milliseconds(100);
  history.Record("a", "b", "water/size", t0);
  history.Record("b", "c", "water/size", t0 + soon);
  history.Record("c", "d", "water/size", t0 + 2 * soon);
  // Another value, and the same value again after a pause: steps of their own.
  history.Record("d", "e", "water/speed", t0 + 3 * soon);
  history.Record("e", "f", "water/speed", t0 + 3 * soon + EditHistory::kMergeWindow * 2);
  std::string text;
  ASSERT_TRUE(history.Undo(&text));
  EXPECT_EQ(text, "e");
  ASSERT_TRUE(history.Undo(&text));
  EXPECT_EQ(text, "d");
  ASSERT_TRUE(history.Undo(&text));
  EXPECT_EQ(text, "a");
  EXPECT_FALSE(history.CanUndo());
  ASSERT_TRUE(history.Redo(&text));
  EXPECT_EQ(text, "d");
  // A change after an undo ends the redo steps, and never merges with the
  // step undone before it.
  history.Record("d", "x", "water/size", t0 + 4 * soon);
  EXPECT_FALSE(history.CanRedo());
  ASSERT_TRUE(history.Undo(&text));
  EXPECT_EQ(text, "d");
  // Dragged back to where it started: no step at all.
  EditHistory back;
  back.Record("a", "b", "k", t0);
  back.Record("b", "a", "k", t0 + soon);
  EXPECT_FALSE(back.CanUndo());
}

}  // namespace
}  // namespace motes::host
