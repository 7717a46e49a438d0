// motes render's output folder: frame names from a pattern, the frames an
// earlier render left there named in a warning or removed with --clean, and
// the video beside the frames; and what scripts read and pipe: the JSON
// summary, a scene on standard input, frames on standard output.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"
#include "tests/host/video_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::RunMotesWithInput;
using testing::TempFolder;
using testing::WriteFile;

// Each test gets a fixture of its own, and with it a new folder holding one small empty scene. Its
// end is 9 and frames count from 0, so a full render writes ten frames.
class RenderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir / "plain.xml", "<scene width=\"8\" height=\"8\" end=\"9\"/>"); }
  // Renders plain.xml into "out" with the sheet and preview turned off, so that a folder listing
  // shows frames only. The extra arguments come last, which lets a test give -o a second time and
  // have that one count.
  testing::RunResult Render(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", dir / "plain.xml", "-o", dir / "out", "--no-sheet", "--no-preview"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunMotes(args);
  }
  TempFolder dir;
};

TEST_F(RenderCommandTest, ThePatternNamesTheFrames) {
  // %03d pads to three digits, so frame 2 becomes shot_002.png.
  const auto r = Render({"--pattern=shot_%03d.png", "--frames=2-3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out"), (std::vector<std::string>{"shot_002.png", "shot_003.png"}));
  // Without a number in the pattern the frames would all have the same name, so it is refused as a
  // mistake in the arguments.
  const auto bad = Render({"--pattern", "shot.png"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "needs a %d for the frame number")) << bad.err;
}

TEST_F(RenderCommandTest, EarlierFramesAreNamedOrCleanedAway) {
  // Fills the folder with frames 0 to 9; the renders below are judged by what this one left.
  ASSERT_EQ(Render({}).status, 0);
  // A file that is no frame: it must not be counted in the warning, nor removed by --clean.
  WriteFile(dir / "out/notes.txt", "mine");
  const auto shorter = Render({"--frames", "2-4"});
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  // Ten frames less the three written again leave seven, in two runs: 0-1 and 5-9. The file names
  // in brackets are the first and last of those seven.
  EXPECT_TRUE(Contains(shorter.err, "warning: " + dir / "out" +
                                        " holds 7 frames of an earlier render that this "
                                        "one leaves as they are: 0-1, 5-9 (frame_00000.png to frame_00009.png); "
                                        "--clean removes them first"))
      << shorter.err;
  // Ten frames and notes.txt: without --clean nothing is removed.
  EXPECT_EQ(FilesIn(dir.Path() / "out").size(), 11u);
  const auto same = Render({"--frames", "0-9"});
  EXPECT_TRUE(same.err.empty()) << "frames it writes again are not earlier frames: " << same.err;
  // The seven leftovers are removed before the render, so there is nothing left to warn about.
  const auto cleaned = Render({"--frames", "2-4", "--clean"});
  ASSERT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_TRUE(cleaned.err.empty()) << cleaned.err;
  EXPECT_EQ(FilesIn(dir.Path() / "out"),
            (std::vector<std::string>{"frame_00002.png", "frame_00003.png", "frame_00004.png", "notes.txt"}))
      << "only the frames go";
}

// The summary as JSON: frames, time, the replay of a seek, the warnings
// printed on the way (the check's included) and every file written.
TEST_F(RenderCommandTest, JsonSummaryNamesFramesWarningsAndOutputs) {
  std::filesystem::create_directories(dir.Path() / "out");
  // Not a PNG at all: an earlier frame is known by its file name, not by its contents.
  WriteFile(dir / "out/frame_00009.png", "left by an earlier render");
  // The misspelt attribute gives a warning and not an error, so the render goes on and the summary
  // has something to report.
  WriteFile(dir / "typo.xml",
            "<scene width=\"8\" height=\"8\" end=\"9\">\n"
            "  <object type=\"PointShape\" name=\"p\"><shapeBase positonX=\"0.5\"/></object>\n"
            "</scene>\n");
  // Calls RunMotes directly because Render turns off the sheet and the preview, and both should
  // appear among the outputs.
  const auto r = RunMotes({"render", dir / "typo.xml", "-o", dir / "out", "--frames", "3-5", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["frames"],
            nlohmann::json({{"first", 3}, {"last", 5}, {"count", 3}, {"rendered", 3}, {"complete", 0}}));
  EXPECT_TRUE(summary["startedFrom"].is_null());
  EXPECT_EQ(summary["checkpointsWritten"], 0);
  EXPECT_GE(summary["seconds"].get<double>(), 0.0);
  // Frame 3 depends on the ones before it, so 0 to 2 are simulated first but not counted as
  // rendered.
  EXPECT_EQ(summary["replayed"]["first"], 0);
  EXPECT_EQ(summary["replayed"]["last"], 2);
  EXPECT_EQ(summary["liveAtLast"], 0);
  // Asserted, since the two lines below index into the list. The order is that of the run: the
  // check of the scene first, then the look into the output folder.
  ASSERT_EQ(summary["warnings"].size(), 2u) << summary["warnings"];
  EXPECT_TRUE(Contains(summary["warnings"][0], "has no attribute 'positonX'; did you mean 'positionX'?"));
  EXPECT_TRUE(Contains(summary["warnings"][1], "holds 1 frame of an earlier render"));
  // The frames are listed once, by their pattern, and not file by file. In these sums "/" binds
  // tighter than "+", so each path is joined before it is added to the text.
  EXPECT_EQ(summary["outputs"],
            nlohmann::json::parse("[{\"kind\": \"frames\", \"path\": \"" + dir / "out" +
                                  "/frame_%05d.png\"}, {\"kind\": \"sheet\", \"path\": \"" + dir / "out" +
                                  "/sheet.png\"}, {\"kind\": \"preview\", "
                                  "\"path\": \"" +
                                  dir / "out" + "/preview.webp\"}]"));
  EXPECT_TRUE(Contains(r.err, "motes: warning: ")) << "warnings still reach the user: " << r.err;
  // Quiet: nothing on standard output, the warnings still on stderr.
  const auto quiet = RunMotes({"render", dir / "typo.xml", "-o", dir / "out", "--frames", "3-5", "-q"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(Contains(quiet.err, "positonX")) << quiet.err;
}

TEST_F(RenderCommandTest, ProgressAndQuietOverrideTheTerminalGuess) {
  // RunMotes captures stderr, so it is no terminal and the bar would not be drawn unasked.
  const auto shown = Render({"--progress", "-j", "2"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(Contains(shown.err, "/10 frames")) << "the bar is drawn though stderr is a file: " << shown.err;
  EXPECT_TRUE(Contains(shown.out, "motes: 10 frames (0-9)")) << shown.out;
  const auto both = Render({"--progress", "--quiet"});
  EXPECT_EQ(both.status, 2);
  EXPECT_TRUE(Contains(both.err, "--quiet or --progress, not both")) << both.err;
}

TEST_F(RenderCommandTest, DashReadsTheSceneFromStandardInputWithMediaFromTheWorkingFolder) {
  // The picture lies under work/pictures and the scene names its media folder as "pictures", so it
  // is found only when the run starts in work.
  std::filesystem::create_directories(dir.Path() / "work/pictures");
  ASSERT_TRUE(testing::WriteLitImage(dir / "work/pictures/sky.png", 8, 8));
  const std::string scene =
      "<scene width=\"8\" height=\"8\" end=\"1\" media=\"pictures\" "
      "backgroundImage=\"sky.png\"/>";
  // A scene from standard input has no folder of its own, so its relative paths, like the
  // output's, start from the working folder passed last.
  const auto r = RunMotesWithInput({"render", "-", "-o", "out"}, scene, dir / "work");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.Path() / "work/out"),
            (std::vector<std::string>{"frame_00000.png", "frame_00001.png", "preview.webp", "sheet.png"}));
  // The same scene from one folder higher, where there is no "pictures". The message gives <stdin>
  // in place of a file name, with the line.
  const auto elsewhere = RunMotesWithInput({"render", "-", "-o", "out"}, scene, dir.Path().string());
  EXPECT_EQ(elsewhere.status, 2);
  EXPECT_TRUE(Contains(elsewhere.err, "motes: <stdin>:1: ")) << elsewhere.err;
}

// -o - streams the frames, one PNG after another, and makes no folder "-".
TEST_F(RenderCommandTest, DashAsTheOutputStreamsTheFramesToStandardOutput) {
  // Run inside the test's folder, so that a folder named "-" made by mistake would show up in the
  // two checks below.
  const auto r =
      RunMotesWithInput({"render", dir / "plain.xml", "-o", "-", "--frames", "2-4"}, "", dir.Path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));
  // Listed before the next render, which makes the "out" folder.
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"plain.xml"}));
  // Each frame is the file a render into a folder writes, byte for byte.
  ASSERT_EQ(Render({"--frames", "2-4"}).status, 0);
  // The expected stream is the three files joined in frame order with nothing between them.
  std::string files;
  for (const char* name : {"frame_00002.png", "frame_00003.png", "frame_00004.png"}) {
    // The path is joined first and the name added to it as text, which is why "out/" ends in a
    // slash.
    files += ReadFile(dir / "out/" + name);
  }
  EXPECT_EQ(r.out, files);
  // Standard output carries the pictures, so the summary has to go elsewhere or it would spoil the
  // stream.
  EXPECT_TRUE(Contains(r.err, "motes: 3 frames (2-4)")) << "the summary goes to stderr: " << r.err;
  // This -o comes after the one Render puts in and replaces it.
  const auto json = Render({"--json", "-o", "-"});
  EXPECT_EQ(json.status, 2);
  EXPECT_TRUE(Contains(json.err, "--json and -o - would both write to standard output")) << json.err;
}

TEST(RenderVideoTest, TheVideoHoldsTheRenderedFramesInOrderWithAnyJobsOrNoFrames) {
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  // Three workers may finish frames out of order; the comparison below shows that the video still
  // has them in sequence.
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
  // Frames 10 to 29 with both ends included make 20. Asserted, because the loop indexes this many.
  ASSERT_EQ(video.frames.size(), 20u);
  // Frame k of the video is frame 10 + k of the render, within H.264's loss
  // at the default quality: at least 30 dB in every channel of every frame
  // (measured 39-44 dB).
  for (int k = 0; k < 20; ++k) {
    Bitmap frame;
    std::string why;
    // 10 + k runs from 10 to 29 and so has two digits, which with the three zeros in the text make
    // the five of the file name.
    ASSERT_TRUE(PngIo::Read(dir / ("out/frame_000" + std::to_string(10 + k) + ".png"), &frame, &why)) << why;
    ASSERT_EQ(video.width, frame.GetWidth());
    EXPECT_GE(testing::ColourPsnr(video.frames[k], frame), 30.0) << "frame " << 10 + k;
  }
  // The video alone, on one worker: the same bytes, and no frame files.
  const auto alone = RunMotes({"render", scene, "-o", dir / "alone", "--frames", "10-29", "--jobs", "1", "--video",
                               dir / "alone.mp4", "--no-frames", "--no-preview", "--no-sheet"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  // Equal bytes mean that neither the number of workers nor writing the frame files changes the
  // video.
  EXPECT_EQ(testing::ReadFile(dir / "alone.mp4"), testing::ReadFile(dir / "out.mp4"));
  EXPECT_TRUE(FilesIn(dir / "alone").empty());
}

TEST(RenderVideoTest, WhatCannotBeWrittenFailsClearlyAndLeavesNoPartOfIt) {
  TempFolder dir;
  // H.264 in yuv420p stores colour at half the width and height, so a width of 15 cannot be halved
  // evenly.
  WriteFile(dir / "odd.xml", "<scene width=\"15\" height=\"8\" end=\"3\"/>");
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  // Status 2 stands for arguments refused before any work, status 1 for a run that failed on the
  // scene's size or on the file system.
  struct Case {
    std::vector<std::string> args;
    int status;
    // A string and not a literal pointer, since one of the messages holds the path of the
    // temporary folder.
    std::string expect;
  } cases[] = {
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.avi"}, 2, "the name must end in .mp4 (H.264)"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.mp4", "--video-quality", "52"},
       2,
       "--video-quality needs a number from 0 to 51"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "v.mov", "--video-quality", "5"},
       2,
       "takes no quality setting"},
      {{"render", scene, "-o", dir / "out", "--video-quality", "5"}, 2, "--video-quality needs --video"},
      {{"render", scene, "-o", dir / "out", "--video", dir / "no/such/folder/v.mp4"},
       1,
       dir / "no/such/folder/v.mp4: cannot create"},
      {{"render", dir / "odd.xml", "-o", dir / "out", "--video", dir / "v.mp4"}, 1, "needs an even width and height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = RunMotes(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Contains(r.err, c.expect)) << r.err;
    // The folder itself may exist as long as it is empty; asking for its existence first keeps
    // FilesIn from a folder that was not made.
    EXPECT_FALSE(std::filesystem::exists(dir / "out") && !FilesIn(dir / "out").empty()) << "nothing rendered";
    EXPECT_FALSE(std::filesystem::exists(dir / "v.mp4"));
  }
  // A disk that fills while the video is written: the file size limit stops
  // the writes part of the way (as a full disk does, with another errno).
  std::filesystem::create_directories(dir / "full");
  // Ignoring XFSZ is inherited by motes, so a write past the limit returns an error instead of the
  // signal ending the process. The limit holds for this shell and its children only, and the test
  // itself goes on without it. The frames, sheet and preview are turned off so that the video is
  // what meets the limit.
  const std::string command = "trap '' XFSZ; ulimit -f 64; " + testing::ShellQuote(testing::BuildDir() + "/motes") +
                              " render " + testing::ShellQuote(scene) + " -o " + testing::ShellQuote(dir / "frames") +
                              " --no-frames --no-sheet --no-preview --video " +
                              testing::ShellQuote(dir / "full/v.mov") + " >/dev/null 2>" +
                              testing::ShellQuote(dir / "err");
  const int raw = std::system(command.c_str());
  // An exit in the normal way is required first, as the exit status has no meaning for a process
  // ended by a signal.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = testing::ReadFile(dir / "err");
  EXPECT_TRUE(Contains(err, dir / "full/v.mov: cannot write: ")) << err;
  // The folder was made for this video alone, so whatever is found in it was left by the failed
  // write.
  EXPECT_TRUE(FilesIn(dir / "full").empty()) << "no video and no temporary";
}

}  // namespace
}  // namespace motes::host
