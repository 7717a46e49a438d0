// motes render's output folder: frame names from a pattern, and the frames
// an earlier render left there named in a warning or removed with --clean.
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

class RenderCommandTest : public ::testing::Test {
 protected:
  // An empty scene with frames 0 to 9, so a render without a range leaves ten files; the counts
  // below rest on that.
  void SetUp() override { WriteFile(dir / "plain.xml", "<scene width=\"8\" height=\"8\" end=\"9\"/>"); }
  testing::RunResult Render(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", dir / "plain.xml", "-o", dir / "out", "--no-sheet", "--no-preview"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunMotes(args);
  }
  TempFolder dir;
};

TEST_F(RenderCommandTest, ThePatternNamesTheFrames) {
  const auto r = Render({"--pattern=shot_%03d.png", "--frames=2-3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out"), (std::vector<std::string>{"shot_002.png", "shot_003.png"}));
  // Without a number in the pattern all frames would share one file name, so the command refuses
  // it with status 2.
  const auto bad = Render({"--pattern", "shot.png"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "needs a %d for the frame number")) << bad.err;
}

TEST_F(RenderCommandTest, EarlierFramesAreNamedOrCleanedAway) {
  ASSERT_EQ(Render({}).status, 0);
  WriteFile(dir / "out/notes.txt", "mine");
  const auto shorter = Render({"--frames", "2-4"});
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  // The first render left 0-9 and this one writes 2-4, so 10 - 3 = 7 stay: 0, 1 and 5 to 9. The
  // names in brackets are the first and last of those seven.
  EXPECT_TRUE(Contains(shorter.err, "warning: " + dir / "out" + " holds 7 frames of an earlier render that this "
                                        "one leaves as they are: 0-1, 5-9 (frame_00000.png to frame_00009.png); "
                                        "--clean removes them first"))
      << shorter.err;
  // Ten frames, three of them written over in place, plus notes.txt.
  EXPECT_EQ(FilesIn(dir.Path() / "out").size(), 11u);
  const auto same = Render({"--frames", "0-9"});
  EXPECT_TRUE(same.err.empty()) << "frames it writes again are not earlier frames: " << same.err;
  // All ten frames are still there at this point. With the flag the seven outside 2-4 go and no
  // warning is due, while notes.txt, which is no frame, has to survive.
  const auto cleaned = Render({"--frames", "2-4", "--clean"});
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_TRUE(cleaned.err.empty()) << cleaned.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out"),
            (std::vector<std::string>{"frame_00002.png", "frame_00003.png", "frame_00004.png", "notes.txt"}))
      << "only the frames go";
}

}  // namespace
}  // namespace motes::host
