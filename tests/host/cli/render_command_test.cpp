// motes render's output folder: frame names from a pattern, the frames an
// earlier render left there named in a warning or removed with --clean, and
// the video beside the frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"
#include "tests/host/video_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

class RenderCommandTest : public ::testing::Test {
 protected:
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
  const auto bad = Render({"--pattern", "shot.png"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "needs a %d for the frame number")) << bad.err;
}

TEST_F(RenderCommandTest, EarlierFramesAreNamedOrCleanedAway) {
  ASSERT_EQ(Render({}).status, 0);
  WriteFile(dir / "out/notes.txt", "mine");
  const auto shorter = Render({"--frames", "2-4"});
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  EXPECT_TRUE(Contains(shorter.err, "warning: " + dir / "out" + " holds 7 frames of an earlier render that this "
                                        "one leaves as they are: 0-1, 5-9 (frame_00000.png to frame_00009.png); "
                                        "--clean removes them first"))
      << shorter.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out").size(), 11u);
  const auto same = Render({"--frames", "0-9"});
  EXPECT_TRUE(same.err.empty()) << "frames it writes again are not earlier frames: " << same.err;
  const auto cleaned = Render({"--frames", "2-4", "--clean"});
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_TRUE(cleaned.err.empty()) << cleaned.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out"),
            (std::vector<std::string>{"frame_00002.png", "frame_00003.png", "frame_00004.png", "notes.txt"}))
      << "only the frames go";
}

TEST(RenderVideoTest, TheVideoHoldsTheRenderedFramesInOrderWithAnyJobsOrNoFrames) {
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  const auto r = RunMotes({"render", scene, "-o", dir / "out", "--frames", "10-29", "--jobs", "3", "--video",
                           dir / "out.mp4", "--no-preview", "--no-sheet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "motes: video " + dir / "out.mp4")) << r.out;
  EXPECT_TRUE(r.err.empty()) << "the libraries print nothing: " << r.err;
  const testing::DecodedVideo video = testing::DecodeVideo(dir / "out.mp4");
  ASSERT_TRUE(video.ok) << video.error;
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  EXPECT_EQ(av_q2d(video.frameRate), 25.0);
  ASSERT_EQ(video.frames.size(), 20u);
  // Frame k of the video is frame 10 + k of the render, within H.264's loss
  // at the default quality: at least 30 dB in every channel of every frame
  // (measured 39-44 dB).
  for (int k = 0; k < 20; ++k) {
    Bitmap frame;
    std::string why;
    ASSERT_TRUE(PngIo::Read(dir / ("out/frame_000" + std::to_string(10 + k) + ".png"), &frame, &why)) << why;
    ASSERT_EQ(video.width, frame.GetWidth());
    EXPECT_GE(testing::ColourPsnr(video.frames[k], frame), 30.0) << "frame " << 10 + k;
  }
  // The video alone, on one worker: the same bytes, and no frame files.
  const auto alone = RunMotes({"render", scene, "-o", dir / "alone", "--frames", "10-29", "--jobs", "1", "--video",
                               dir / "alone.mp4", "--no-frames", "--no-preview", "--no-sheet"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(testing::ReadFile(dir / "alone.mp4"), testing::ReadFile(dir / "out.mp4"));
  EXPECT_TRUE(FilesIn(dir / "alone").empty());
}

TEST(RenderVideoTest, WhatCannotBeWrittenFailsClearlyAndLeavesNoPartOfIt) {
  TempFolder dir;
  WriteFile(dir / "odd.xml", "<scene width=\"15\" height=\"8\" end=\"3\"/>");
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string expect;
  } cases[] = {
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.avi"}, 2, "the name must end in .mp4 (H.264)"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.mp4", "--video-quality", "52"}, 2,
       "--video-quality needs a number from 0 to 51"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.mov", "--video-quality", "5"}, 2,
       "takes no quality setting"},
      {{"render", scene, "-o", dir / "out", "--video-quality", "5"}, 2, "--video-quality needs --video"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "no/such/folder/v.mp4"}, 1,
       dir / "no/such/folder/v.mp4: cannot create"},
      {{"render", dir / "odd.xml", "-o", dir / "out", "--video", dir / "v.mp4"}, 1, "needs an even width and height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = RunMotes(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Contains(r.err, c.expect)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out") && !FilesIn(dir / "out").empty()) << "nothing rendered";
    EXPECT_FALSE(std::filesystem::exists(dir / "v.mp4"));
  }
  // A disk that fills while the video is written: the file size limit stops
  // the writes part of the way (as a full disk does, with another errno).
  std::filesystem::create_directories(dir / "full");
  const std::string command = "trap '' XFSZ; ulimit -f 64; " + testing::ShellQuote(testing::BuildDir() + "/motes") +
                              " render " + testing::ShellQuote(scene) + " -o " + testing::ShellQuote(dir / "frames") +
                              " --no-frames --no-sheet --no-preview --video " +
                              testing::ShellQuote(dir / "full/v.mov") + " >/dev/null 2>" +
                              testing::ShellQuote(dir / "err");
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = testing::ReadFile(dir / "err");
  EXPECT_TRUE(Contains(err, dir / "full/v.mov: cannot write: ")) << err;
  EXPECT_TRUE(FilesIn(dir / "full").empty()) << "no video and no temporary";
}

}  // namespace
}  // namespace motes::host
