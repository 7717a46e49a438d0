// The examples and the render guarantees, through build/motes: every
// example renders and is in the layout its objects save; renders are
// reproducible, seeds matter, and seeking is exact.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ExamplesDir;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

// The examples are 1920 x 1080. The render guarantees below do not depend
// on the frame's size (every size, speed and place in a scene is a share of
// the frame), so they are checked on a copy of each example with a smaller
// frame, which keeps the suite quick: a quarter of the width and height
// under the plain build, a sixth under the sanitizers. The full-size frames are held to the
// committed pictures (sheet_command_test.cpp) and rendered in full below.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kShrink = 6;
constexpr bool kFullSize = false;
#else
constexpr int kShrink = 4;
constexpr bool kFullSize = true;
#endif

// Writes a copy of the example into `folder` (beside a link to the media)
// with its frame kShrink times smaller; the path of the copy.
std::string ShrunkCopy(const std::string& name, const TempFolder& folder) {
  std::string text = ReadFile(ExamplesDir() + "/" + name);
  const std::size_t scene = text.find("<scene ");
  const std::size_t end = text.find('>', scene);
  std::string element = text.substr(scene, end - scene);
  for (const char* attribute : {" width=\"", " height=\""}) {
    const std::size_t at = element.find(attribute);
    if (at == std::string::npos) continue;
    const std::size_t from = at + std::strlen(attribute);
    const std::size_t to = element.find('"', from);
    element.replace(from, to - from, std::to_string(std::stoi(element.substr(from, to - from)) / kShrink));
  }
  text.replace(scene, end - scene, element);
  std::error_code ec;
  std::filesystem::create_directory_symlink(ExamplesDir() + "/media", folder.Path() / "media", ec);
  WriteFile(folder / name, text);
  return folder / name;
}

std::vector<std::string> Examples() {
  std::vector<std::string> scenes;
  for (const std::string& name : FilesIn(ExamplesDir())) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".xml") scenes.push_back(name);
  }
  return scenes;
}

bool AllBuilt(std::initializer_list<const char*> types) {
  for (const char* t : types) {
    if (!TypeBuilt(t)) return false;
  }
  return true;
}

TEST(ExamplesTest, EveryExampleRendersAndIsInItsSavedLayout) {
  const std::vector<std::string> scenes = Examples();
  if (scenes.empty()) GTEST_SKIP() << "no examples yet";
  EXPECT_GE(scenes.size(), 6u);
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    const std::string scene = ExamplesDir() + "/" + name;
    TempFolder dir;
    // Three frames keep the suite quick; the examples' own lengths are for
    // the demo and the contact sheets. At full size but under the
    // sanitizers.
    const auto render =
        RunMotes({"render", kFullSize ? scene : ShrunkCopy(name, dir), "-o", dir / "out", "--frames", "0-2"});
    if (render.status == 2 && render.err.find("announced but not built") != std::string::npos) continue;
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"frame_00000.png", "frame_00001.png", "frame_00002.png",
                                                              "preview.webp", "sheet.png"}));
    // Resaved in a folder that sees the same media (relative to the scene).
    std::error_code ec;
    std::filesystem::create_directory_symlink(ExamplesDir() + "/media", dir.Path() / "media", ec);
    const std::string once = dir / "once.xml", twice = dir / "twice.xml";
    const auto first = RunMotes({"resave", scene, once});
    const auto second = RunMotes({"resave", once, twice});
    const std::string onceText = ReadFile(once), twiceText = ReadFile(twice);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(twiceText, onceText) << "resave is idempotent";
    EXPECT_EQ(ReadFile(scene), onceText) << "the example is written as its objects save it";
  }
}

// Every example, through frame 60 (past the longest life and trail of any
// of them, so rings are full and bounced sparks have split): one thread and
// several give the same bytes, and a render that starts at frame 45 or 60
// (the frames before it simulated, not drawn) gives the frames of the run
// from the start.
TEST(ExamplesTest, EveryExampleIsDeterministicAndSeeksExactly) {
  const std::vector<std::string> scenes = Examples();
  if (scenes.empty()) GTEST_SKIP() << "no examples yet";
  constexpr int kLast = 60, kMiddle = 45;
  auto frame = [](const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", n);
    return ReadFile(folder + name);
  };
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const std::string scene = ShrunkCopy(name, dir);
    auto render = [&](const std::string& out, const std::string& frames, const char* jobs) {
      return RunMotes(
          {"render", scene, "-o", dir / out, "--frames", frames, "--jobs", jobs, "--no-sheet", "--no-preview"});
    };
    const auto whole = render("whole", "0-" + std::to_string(kLast), "1");
    if (whole.status == 2 && whole.err.find("announced but not built") != std::string::npos) continue;
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(render("threads", "0-" + std::to_string(kLast), "3").status, 0);
    ASSERT_EQ(render("middle", std::to_string(kMiddle) + "-" + std::to_string(kLast), "1").status, 0);
    ASSERT_EQ(render("last", std::to_string(kLast), "1").status, 0);
    for (int n = 0; n <= kLast; ++n) {
      ASSERT_FALSE(frame(dir / "whole", n).empty()) << "frame " << n;
      EXPECT_EQ(frame(dir / "threads", n), frame(dir / "whole", n)) << "frame " << n;
    }
    for (int n = kMiddle; n <= kLast; ++n) EXPECT_EQ(frame(dir / "middle", n), frame(dir / "whole", n)) << n;
    EXPECT_EQ(frame(dir / "last", kLast), frame(dir / "whole", kLast));
    EXPECT_NE(frame(dir / "whole", kLast), frame(dir / "whole", kLast - 1)) << "the example moves";
  }
}

// Two effects, the second reading edges, so a seek has to replay the first
// one's drawing for the second one's edge map.
constexpr const char kSeekScene[] = R"(<?xml version="1.0"?>
<scene width="96" height="64" end="40" seed="3" background="#203040">
  <object type="PointShape" name="emitter">
    <shapeBase positionX="0.5" positionY="0.2" emissionAngle="180" spreadAngle="60" />
  </object>
  <object type="ParticleEffect" name="fall" shape="emitter">
    <effectElement gravity="20" size="60" />
  </object>
  <object type="SpriteParticleEffect" name="rest" shape="emitter">
    <effectElement edgeInteraction="1" size="40" />
  </object>
</scene>
)";

class RenderGuaranteeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!AllBuilt({"PointShape", "ParticleEffect", "SpriteParticleEffect"})) GTEST_SKIP() << "types not built yet";
    WriteFile(dir / "seek.xml", kSeekScene);
  }
  testing::RunResult Render(const std::string& out, std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", dir / "seek.xml", "-o", dir / out, "--no-preview", "--no-sheet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunMotes(args);
  }
  std::string Frame(const std::string& out, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
    return ReadFile(dir / out + name);
  }
  TempFolder dir;
};

TEST_F(RenderGuaranteeTest, SameSeedSameBytesOtherSeedOtherBytes) {
  ASSERT_EQ(Render("a", {"--frames", "0-20"}).status, 0);
  ASSERT_EQ(Render("b", {"--frames", "0-20"}).status, 0);
  const auto other = Render("c", {"--frames", "0-20", "--seed", "4"});
  ASSERT_EQ(other.status, 0) << other.err;
  for (int f : {0, 10, 20}) EXPECT_EQ(Frame("a", f), Frame("b", f)) << f;
  EXPECT_NE(Frame("a", 20), Frame("c", 20));
  EXPECT_NE(Frame("a", 20), Frame("a", 10)) << "the scene moves";
  EXPECT_EQ(other.out.find(" 0 particles alive"), std::string::npos) << other.out;
}

TEST_F(RenderGuaranteeTest, RenderingOneFrameEqualsThatFrameOfTheWholeRun) {
  ASSERT_EQ(Render("run", {"--frames", "0-30"}).status, 0);
  ASSERT_EQ(Render("seek", {"--frames", "30-30"}).status, 0);
  ASSERT_EQ(Render("part", {"--frames", "25-30"}).status, 0);
  EXPECT_EQ(FilesIn(dir.Path() / "seek"), std::vector<std::string>{"frame_00030.png"});
  EXPECT_EQ(Frame("seek", 30), Frame("run", 30));
  EXPECT_EQ(Frame("part", 25), Frame("run", 25));
  EXPECT_EQ(Frame("part", 30), Frame("run", 30));
}

TEST_F(RenderGuaranteeTest, TheSummaryCountsParticlesAndTheSheetAndPreviewAreWritten) {
  const auto r = RunMotes({"render", dir / "seek.xml", "-o", dir / "all", "--frames", "0-12"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("13 frames (0-12)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("particles alive at frame 12"), std::string::npos) << r.out;
  const std::string webp = ReadFile(dir / "all/preview.webp");
  EXPECT_NE(webp.find("ANIM"), std::string::npos) << "an animated preview";
  EXPECT_GT(ReadFile(dir / "all/sheet.png").size(), 100u);
}

}  // namespace
}  // namespace motes::host
