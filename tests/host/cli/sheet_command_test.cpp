// motes sheet: the contact sheet a render writes, made from its frames
// alone, and a still at half size; and the pictures under docs/ are what
// scripts/render-sheets.sh makes from today's examples and presets.
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::PixelsOfFile;
using testing::RunMotes;
using testing::ShellQuote;
using testing::SourceDir;
using testing::TempFolder;
using testing::WriteFile;

constexpr const char kScene[] = R"(<?xml version="1.0"?>
<scene width="160" height="90" end="40" seed="5" background="#102030">
  <object type="PointShape" name="emitter">
    <shapeBase positionX="0.5" positionY="0.8" emissionAngle="0" spreadAngle="30" />
  </object>
  <object type="TrailEffect" name="rockets" shape="emitter">
    <effectBase lifetime="14" framesBetweenEmissions="5" />
    <burstElement burstCount="12" burstFlash="60" burstGlow="20" />
  </object>
</scene>
)";

TEST(SheetCommandTest, TheSheetIsTheRendersAndTheStillIsItsFrameAtHalfSize) {
  TempFolder dir;
  WriteFile(dir / "scene.xml", kScene);
  const auto render = RunMotes({"render", dir / "scene.xml", "-o", dir / "render", "--no-preview"});
  ASSERT_EQ(render.status, 0) << render.err;
  const auto sheet = RunMotes(
      {"sheet", dir / "scene.xml", "-o", dir / "sheet.png", "--still", "30", "--still-output", dir / "still.png"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(PixelsOfFile(dir / "sheet.png"), PixelsOfFile(dir / "render/sheet.png"));
  // The still: frame 30 averaged over 2 x 2 pixels.
  const auto half =
      RunMotes({"render", dir / "scene.xml", "-o", dir / "frame", "--frames", "30", "--no-preview", "--no-sheet"});
  ASSERT_EQ(half.status, 0) << half.err;
  Bitmap frame, still;
  std::string why;
  ASSERT_TRUE(PngIo::Read(dir / "frame/frame_00030.png", &frame, &why)) << why;
  ASSERT_TRUE(PngIo::Read(dir / "still.png", &still, &why)) << why;
  ASSERT_EQ(still.GetWidth(), 80);
  ASSERT_EQ(still.GetHeight(), 45);
  Bitmap expected;
  ASSERT_TRUE(frame.Resample(expected, 80, 45, kResampleArea));
  for (int32_t y = 0; y < 45; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(still.PixelAddress(x, y)[c], expected.PixelAddress(x, y)[c]) << x << "," << y;
    }
  }
}

TEST(SheetCommandTest, MistakesAreNamedAndWriteNothing) {
  TempFolder dir;
  WriteFile(dir / "scene.xml", kScene);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"sheet", dir / "scene.xml"}, 2, "-o SHEET.png"},
      {{"sheet", dir / "scene.xml", "-o", dir / "a.png", "--still", "3"}, 2, "go together"},
      {{"sheet", dir / "scene.xml", "-o", dir / "a.png", "--still", "x", "--still-output", dir / "b.png"},
       2,
       "frame number"},
      {{"sheet", dir / "scene.xml", "-o", dir / "a.png", "--still", "41", "--still-output", dir / "b.png"},
       2,
       "not within the scene's frames 0-40"},
      {{"sheet", dir / "missing.xml", "-o", dir / "a.png"}, 2, "missing.xml"},
  };
  for (const auto& c : cases) {
    const auto r = RunMotes(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"scene.xml"});
}

// The committed sheets and stills are what the one command makes today: a
// change to the module, the examples, the presets or their images that
// alters a picture fails here until scripts/render-sheets.sh has been run
// and its pictures committed. Pixels are compared, not files, so that the
// PNG encoder's settings may change. Under the sanitizers the 1080p frames
// cost minutes, and the plain build checks the same pixels: it runs there
// only.
TEST(SheetCommandTest, TheCommittedPicturesAreWhatRenderSheetsMakes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the plain build compares the pictures";
#endif
  TempFolder dir;
  // Four scenes at a time, beside the other tests.
  const std::string command = "JOBS=4 " + ShellQuote(SourceDir() + "/scripts/render-sheets.sh") + " " +
                              ShellQuote(testing::BuildDir()) + " " + ShellQuote(dir / "docs") + " > " +
                              ShellQuote(dir / "log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadFile(dir / "log");
  for (const char* folder : {"sheets", "stills"}) {
    SCOPED_TRACE(folder);
    const std::string committed = SourceDir() + "/docs/" + folder;
    const std::string fresh = (dir.Path() / "docs" / folder).string();
    const std::vector<std::string> made = FilesIn(fresh);
    EXPECT_EQ(FilesIn(committed), made) << "docs/" << folder << " holds other pictures than the command makes";
    EXPECT_GE(made.size(), 15u);
    for (const std::string& name : made) {
      EXPECT_TRUE(PixelsOfFile(committed + "/" + name) == PixelsOfFile(fresh + "/" + name))
          << "docs/" << folder << "/" << name << " is out of date: scripts/render-sheets.sh";
    }
  }
}

}  // namespace
}  // namespace motes::host
