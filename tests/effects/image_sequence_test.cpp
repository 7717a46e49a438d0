/*
 * Checks how ImageSequence turns one file name into an ordered list of images, picks one of them
 * by age, and gives them back to the host. A load searches the media folder on disk but gets its
 * bitmaps from the host, so the fixture has to register a file in both places. Image widths then
 * serve as identities, showing which files were loaded and in what order. The host's load log and
 * its release and outstanding counts show who holds the bitmaps after reloads, copies and
 * destruction.
 */
#include "effects/image_sequence.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/recording_host.h"

namespace motes {
namespace {

using testing::RecordingHost;

// A media folder of real files (the search asks the file system) whose
// names the recording host also knows, each image as wide as its number.
struct ImageSequenceTest : ::testing::Test {
  void SetUp() override {
    // The test's name is part of the folder's, so tests running at the same time in separate
    // processes do not see or delete each other's files.
    folder = std::filesystem::temp_directory_path() /
             ("motes_sequence_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The same name can come up again after a run that ended before TearDown. Files left over from
    // it would match the searches and add frames.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host.mediaFolder = Utf8ToWide(folder.string() + "/");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // A width of 0 creates the file on disk without registering it, so the search finds a name that
  // the host cannot load. The file's content is only a placeholder, as the bitmap comes from the
  // host.
  void File(const std::string& name, int32_t width) {
    std::ofstream(folder / name) << "x";
    if (width > 0) host.AddImage(name, width, 1, 0xffffffffu);
  }
  std::vector<int32_t> Widths(const ImageSequence& s) {
    std::vector<int32_t> out;
    for (const Bitmap* b : s.Frames()) out.push_back(b->GetWidth());
    return out;
  }
  std::filesystem::path folder;
  RecordingHost host;
};

TEST_F(ImageSequenceTest, LoadsMatchingFilesInNameOrder) {
  // Created out of order, so that the order of creation cannot pass for name order.
  File("snow_0003.png", 3);
  File("snow_0001.png", 1);
  File("snow_0002.png", 2);
  File("snow_0004.jpg", 4);  // other extension
  File("rain_0001.png", 9);  // other base name
  ImageSequence sequence(&host);
  EXPECT_EQ(sequence.Load("snow_0001.png"), 1);
  EXPECT_EQ(sequence.Path(), "snow_0001.png");
  EXPECT_EQ(Widths(sequence), (std::vector<int32_t>{1, 2, 3}));
  // The names are loaded as found, without the folder.
  EXPECT_EQ(host.loadLog, (std::vector<std::string>{"snow_0001.png", "snow_0002.png", "snow_0003.png"}));
}

TEST_F(ImageSequenceTest, RefusedPathsAndEmptySearchesKeepTheFrames) {
  File("snow_1.png", 1);
  File("snow_2.png", 2);
  ImageSequence sequence(&host);
  EXPECT_EQ(sequence.Load(nullptr), 0);
  EXPECT_EQ(sequence.Load(""), 0);
  EXPECT_EQ(sequence.Load("none"), 0);
  EXPECT_TRUE(sequence.Path().empty());
  ASSERT_EQ(sequence.Load("snow_1.png"), 1);
  EXPECT_EQ(sequence.Load("none"), 0);
  EXPECT_EQ(sequence.Path(), "snow_1.png");
  EXPECT_EQ(sequence.Load("hail_1.png"), 0);  // nothing matches
  EXPECT_EQ(Widths(sequence), (std::vector<int32_t>{1, 2}));
  // Equal widths alone would not reveal frames that were released and loaded again. A release
  // count of 0 shows that the refused loads left the original bitmaps in place.
  EXPECT_EQ(host.releaseCount, 0);
}

TEST_F(ImageSequenceTest, UnloadableFilesAreSkippedAndOldFramesGivenBack) {
  File("spark_a.png", 1);
  File("spark_b.png", 0);  // the host cannot load it
  File("spark_c.png", 3);
  {
    // The inner scope destroys the sequence before the last checks, so its destructor must have
    // given back the two remaining frames.
    ImageSequence sequence(&host);
    ASSERT_EQ(sequence.Load("spark_a.png"), 1);
    EXPECT_EQ(Widths(sequence), (std::vector<int32_t>{1, 3}));
    ASSERT_EQ(sequence.Load("spark_c.png"), 1);
    // The second load gives back the two frames of the first. The unloadable file never became a
    // frame, so it is not released either, and it leaves no gap in the list.
    EXPECT_EQ(host.releaseCount, 2);
    EXPECT_EQ(host.Outstanding(), 2);
  }
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(ImageSequenceTest, PathWithoutUnderscoreSearchesEveryFileOfItsExtension) {
  File("b.png", 2);
  File("a.png", 1);
  File("c.gif", 3);
  ImageSequence sequence(&host);
  // No file has this name. Without an underscore there is no base name to match, so just the
  // extension counts and c.gif is left out.
  ASSERT_EQ(sequence.Load("whatever.png"), 1);
  EXPECT_EQ(Widths(sequence), (std::vector<int32_t>{1, 2}));
}

TEST_F(ImageSequenceTest, FrameForAgeSpreadsTheCycleOverTheFrames) {
  for (int i = 1; i <= 4; ++i) File("f_" + std::to_string(i) + ".png", i);
  ImageSequence sequence(&host);
  EXPECT_EQ(sequence.FrameForAge(0, 40), nullptr);  // no frames yet
  ASSERT_EQ(sequence.Load("f_1.png"), 1);
  struct Case {
    int32_t age, cycle, width;
  };
  // The widths follow from a step of cycle / 4 in whole numbers, at least 1, and the index age /
  // step wrapped into 0 to 3. For age 39 and cycle 40 the step is 10 and the index 3, hence width
  // 4. For age 5 and cycle 3 the step is 1 and 5 wraps to 1, hence width 2. For age -20 and cycle
  // 40, -2 wraps to 2, hence width 3.
  const Case cases[] = {
      {0, 40, 1},
      {9, 40, 1},
      {10, 40, 2},
      {19, 40, 2},
      {39, 40, 4},
      {40, 40, 1},
      // A cycle shorter than the sequence: one frame per step.
      {0, 3, 1},
      {1, 3, 2},
      {5, 3, 2},
      // Negative ages (the division goes toward zero) and extreme values
      // stay inside the list.
      {-1, 40, 1},
      {-10, 40, 4},
      {-19, 40, 4},
      {-20, 40, 3},
      {INT32_MIN, 4, 1},
      {INT32_MAX, INT32_MAX, 1},
      {INT32_MAX, 4, 4},
  };
  for (const Case& c : cases) {
    const Bitmap* frame = sequence.FrameForAge(c.age, c.cycle);
    ASSERT_NE(frame, nullptr) << c.age << " " << c.cycle;
    EXPECT_EQ(frame->GetWidth(), c.width) << c.age << " " << c.cycle;
  }
  // A cycle of zero or less gives null even with frames loaded, so callers must check the result.
  EXPECT_EQ(sequence.FrameForAge(5, 0), nullptr);
  EXPECT_EQ(sequence.FrameForAge(5, -4), nullptr);
}

TEST_F(ImageSequenceTest, CopiesAndReloadsHoldFramesOfTheirOwn) {
  File("s_1.png", 1);
  File("s_2.png", 2);
  // Held by pointer so that the source can be destroyed while the copy lives on.
  auto source = std::make_unique<ImageSequence>(&host);
  ASSERT_EQ(source->Load("s_1.png"), 1);
  ImageSequence copy(*source);
  EXPECT_EQ(copy.Path(), "s_1.png");
  ASSERT_EQ(copy.Frames().size(), 2u);
  EXPECT_NE(copy.Frames()[0], source->Frames()[0]);
  source->Reload();
  // Two frames for the source and two for the copy. Had Reload kept the source's old pair, this
  // would be 6.
  EXPECT_EQ(host.Outstanding(), 4);
  source.reset();
  // Reads the copy's bitmaps after the source is gone, which works only because the copy holds its
  // own.
  EXPECT_EQ(Widths(copy), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(host.Outstanding(), 2);

  // Nothing to copy or reload when nothing was ever loaded.
  ImageSequence empty(&host);
  ImageSequence emptyCopy(empty);
  emptyCopy.Reload();
  EXPECT_TRUE(emptyCopy.Frames().empty());
  // The two still outstanding belong to `copy`; the empty sequences took none.
  EXPECT_EQ(host.Outstanding(), 2);
  EXPECT_FALSE(host.badRelease);
}

}  // namespace
}  // namespace motes
