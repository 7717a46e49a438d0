// motes assemble: the sheet and preview of frames already in a folder have
// the bytes a render of the same frames writes, however the frames got
// there; frames that are missing, foreign or of another render are refused.
#include <filesystem>
#include <gtest/gtest.h>

#include "host/io/png_io.h"
#include "host/render/frame_metadata.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

namespace fs = std::filesystem;

// Copies the frames of `from` (not its sheet or preview) into `to`.
void CopyFrames(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const std::string& name : FilesIn(from)) {
    if (name.rfind("frame_", 0) == 0) fs::copy_file(from / name, to / name);
  }
}

TEST(AssembleCommandTest, SheetAndPreviewEqualTheRendersByteForByte) {
  TempFolder dir;
  // The fountain at its pixel aspect, and a transparent scene: frames that
  // keep their alpha channel.
  WriteFile(dir / "clear.xml",
            "<scene width=\"24\" height=\"16\" end=\"30\" frameRate=\"30\" background=\"#10203040\" "
            "pixelAspect=\"0.9\"/>");
  struct Case {
    std::string scene;
    std::vector<std::string> range;
    int split;  // the frames rendered in two parts, as on two machines
    std::string video;
    std::vector<std::string> jobs;  // the assembly's threads (one per core without)
  } cases[] = {
      {testing::ScenesDir() + "/fountain.xml", {"--frames", "10-25"}, 18, ".mp4", {"-j", "1"}},
      {dir / "clear.xml", {}, 12, ".webm", {}},
      {dir / "clear.xml", {"--frames", "3-9"}, 5, ".gif", {"--jobs", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    fs::remove_all(dir / "whole");
    fs::remove_all(dir / "split");
    std::vector<std::string> whole = {"render", c.scene, "-o", dir / "whole", "--video", dir / ("whole" + c.video)};
    whole.insert(whole.end(), c.range.begin(), c.range.end());
    const auto rendered = RunMotes(whole);
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // The same frames made by two renders of parts, without sheets or
    // previews, as the machines of a farm make them.
    const int32_t first = c.range.empty() ? 0 : std::stoi(c.range[1]);
    const int32_t last = c.range.empty() ? 30 : std::stoi(c.range[1].substr(c.range[1].find('-') + 1));
    for (const auto& [a, b] : {std::pair{first, c.split}, std::pair{c.split + 1, last}}) {
      const auto part = RunMotes({"render", c.scene, "-o", dir / "split", "--frames",
                                  std::to_string(a) + "-" + std::to_string(b), "--no-sheet", "--no-preview"});
      ASSERT_EQ(part.status, 0) << part.err;
    }
    std::vector<std::string> assemble = {"assemble", dir / "split", "--video", dir / ("split" + c.video)};
    assemble.insert(assemble.end(), c.jobs.begin(), c.jobs.end());
    const auto assembled = RunMotes(assemble);
    ASSERT_EQ(assembled.status, 0) << assembled.err;
    EXPECT_TRUE(Contains(assembled.out, std::to_string(last - first + 1) + " frames (" + std::to_string(first) + "-" +
                                            std::to_string(last) + ")"))
        << assembled.out;
    for (const std::string& name : FilesIn(dir / "whole")) {
      EXPECT_EQ(ReadFile(dir.Path() / "split" / name), ReadFile(dir.Path() / "whole" / name)) << name;
    }
    EXPECT_EQ(FilesIn(dir / "split"), FilesIn(dir / "whole"));
    EXPECT_EQ(ReadFile(dir / ("split" + c.video)), ReadFile(dir / ("whole" + c.video))) << c.video;
    EXPECT_GT(ReadFile(dir / ("whole" + c.video)).size(), 100u);
  }
  // The transparent scene's frames say what they are.
  Bitmap image;
  PngMetadata png;
  std::string why;
  ASSERT_TRUE(PngIo::Read(dir / "split/frame_00007.png", &image, &why, &png)) << why;
  FrameMetadata frame;
  ASSERT_TRUE(FrameMetadata::FromPng(png, &frame, &why)) << why;
  EXPECT_EQ(frame.scene, "clear.xml");
  EXPECT_EQ(frame.frame, 7);
  EXPECT_EQ(frame.frameRate, 30);
  EXPECT_EQ(frame.start, 0);
  EXPECT_EQ(frame.end, 30);
  EXPECT_TRUE(frame.transparent);
  EXPECT_DOUBLE_EQ(frame.pixelAspect, 0.9);
  EXPECT_EQ(frame.software.rfind("motes ", 0), 0u) << frame.software;
  EXPECT_EQ(image.PixelAddress(3, 3)[3], 0x40);
}

TEST(AssembleCommandTest, MissingForeignOrMixedFramesAreRefusedAndNothingIsWritten) {
  TempFolder dir;
  WriteFile(dir / "a.xml", "<scene width=\"8\" height=\"8\" end=\"9\"/>");
  WriteFile(dir / "b.xml", "<scene width=\"8\" height=\"8\" end=\"9\" frameRate=\"50\"/>");
  ASSERT_EQ(RunMotes({"render", dir / "a.xml", "-o", dir / "a", "--no-sheet", "--no-preview"}).status, 0);
  ASSERT_EQ(RunMotes({"render", dir / "b.xml", "-o", dir / "b", "--no-sheet", "--no-preview"}).status, 0);
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> options;
    std::string expect;
    std::string unsaid = {};  // what the message must not name
  } cases[] = {
      {"a gap",
       [](const fs::path& d) { fs::remove(d / "frame_00004.png"); },
       {},
       "frames 4 are missing between 0 and 9"},
      {"a range not all there",
       [](const fs::path& d) { fs::remove(d / "frame_00004.png"); },
       {"--frames", "3-6"},
       "frames 4 of 3-6 are missing"},
      // Threads decode frames in any order; the first bad one in frame
      // order is the one told.
      {"foreign PNGs",
       [](const fs::path& d) {
         ASSERT_TRUE(testing::WriteLitImage(d / "frame_00007.png", 8, 8));
         ASSERT_TRUE(testing::WriteLitImage(d / "frame_00002.png", 8, 8));
       },
       {"-j", "4"},
       "frame_00002.png: not a frame motes wrote",
       "frame_00007"},
      {"another render's frame",
       [&](const fs::path& d) {
         fs::copy_file(dir / "b/frame_00003.png", d / "frame_00003.png", fs::copy_options::overwrite_existing);
       },
       {},
       "frame_00003.png: not of the same render"},
      {"a frame under another's name",
       [&](const fs::path& d) {
         fs::copy_file(d / "frame_00001.png", d / "frame_00005.png", fs::copy_options::overwrite_existing);
       },
       {},
       "frame_00005.png: holds frame 1, not 5"},
      {"no threads", [](const fs::path&) {}, {"--jobs", "0"}, "--jobs needs a number from 1 to 256"},
      {"no frames",
       [](const fs::path& d) {
         fs::remove_all(d);
         fs::create_directories(d);
       },
       {},
       "no frames named like"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = dir.Path() / "work";
    fs::remove_all(work);
    CopyFrames(dir.Path() / "a", work);
    c.spoil(work);
    const std::vector<std::string> before = FilesIn(work);
    std::vector<std::string> args = {"assemble", work};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = RunMotes(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, c.expect)) << r.err;
    if (!c.unsaid.empty()) {
      EXPECT_FALSE(Contains(r.err, c.unsaid)) << r.err;
    }
    EXPECT_EQ(FilesIn(work), before);
  }
  const auto noFolder = RunMotes({"assemble", dir / "nowhere"});
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_TRUE(Contains(noFolder.err, "no such folder")) << noFolder.err;
  // A part of a complete folder is assembled on its own.
  const auto part = RunMotes({"assemble", dir / "a", "--frames", "2-5", "--no-preview"});
  ASSERT_EQ(part.status, 0) << part.err;
  EXPECT_TRUE(Contains(part.out, "4 frames (2-5)")) << part.out;
}

}  // namespace
}  // namespace motes::host
