#include "host/serve/edit_history.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace motes::host {
namespace {

// Undoes every step from `current`, checking each text on the way back.
void ExpectUndoesTo(EditHistory& history, std::string current, const std::vector<std::string>& texts) {
  for (const std::string& expected : texts) {
    std::string text;
    ASSERT_TRUE(history.Undo(current, &text)) << expected;
    EXPECT_EQ(text, expected);
    current = text;
  }
  std::string text;
  EXPECT_FALSE(history.Undo(current, &text));
}

TEST(EditHistoryTest, ASliderDragIsOneStepAndANewChangeDropsTheRedoSteps) {
  EditHistory history;
  const auto t0 = EditHistory::Clock::now();
  const auto soon = std::chrono::milliseconds(100);
  history.Record("size=1", "size=2", "water/size", t0);
  history.Record("size=2", "size=33", "water/size", t0 + soon);
  history.Record("size=33", "size=4", "water/size", t0 + 2 * soon);
  // Another value, and the same value again after a pause: steps of their own.
  history.Record("size=4", "size=4 speed=1", "water/speed", t0 + 3 * soon);
  history.Record("size=4 speed=1", "size=4 speed=2", "water/speed", t0 + 3 * soon + EditHistory::kMergeWindow * 2);
  std::string text;
  ASSERT_TRUE(history.Undo("size=4 speed=2", &text));
  EXPECT_EQ(text, "size=4 speed=1");
  ASSERT_TRUE(history.Undo(text, &text));
  EXPECT_EQ(text, "size=4");
  ASSERT_TRUE(history.Undo(text, &text));
  EXPECT_EQ(text, "size=1");
  EXPECT_FALSE(history.CanUndo());
  ASSERT_TRUE(history.Redo(text, &text));
  EXPECT_EQ(text, "size=4");
  // A change after an undo ends the redo steps, and never merges with the
  // step undone before it.
  history.Record("size=4", "size=4x", "water/size", t0 + 4 * soon);
  EXPECT_FALSE(history.CanRedo());
  ExpectUndoesTo(history, "size=4x", {"size=4", "size=1"});
  // Dragged back to where it started: no step at all.
  EditHistory back;
  back.Record("a", "b", "k", t0);
  back.Record("b", "a", "k", t0 + soon);
  EXPECT_FALSE(back.CanUndo());
}

// A step keeps what the change touched, not the texts: a thousand edits of
// a large scene hold kilobytes. Past the byte bound the oldest steps
// go, and those kept still undo to the very texts of before.
TEST(EditHistoryTest, StepsKeepWhatChangedWithinTheByteBound) {
  std::string text(std::size_t{256} << 10, 'x');
  EditHistory history;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < EditHistory::kMaxSteps + 10; ++i) {
    std::string next = text;
    next.replace(next.size() / 2, 3, std::to_string(100 + i % 900));
    history.Record(text, next, "");
    texts.insert(texts.begin(), text);
    if (texts.size() > 3) texts.pop_back();
    text = next;
  }
  EXPECT_EQ(history.Steps(), EditHistory::kMaxSteps);
  EXPECT_LT(history.Bytes(), std::size_t{256} << 10);
  for (const std::string& expected : texts) {
    ASSERT_TRUE(history.Undo(text, &text));
    EXPECT_TRUE(text == expected);
  }

  EditHistory bounded(1000);
  const std::string a(5000, 'a');
  std::string b = a;
  b.replace(10, 300, std::string(300, 'b'));
  std::string c = b;
  c.replace(4000, 300, std::string(300, 'c'));
  std::string d = c;
  d.replace(2000, 300, std::string(300, 'd'));
  bounded.Record(a, b, "");
  bounded.Record(b, c, "");
  bounded.Record(c, d, "");
  EXPECT_LE(bounded.Bytes(), 1000u);
  EXPECT_EQ(bounded.Steps(), 1u);
  ExpectUndoesTo(bounded, d, {c});
  // One change larger than the bound on its own is not kept.
  bounded.Record(d, std::string(2000, 'z'), "");
  EXPECT_FALSE(bounded.CanUndo());
}

}  // namespace
}  // namespace motes::host
