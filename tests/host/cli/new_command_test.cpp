// motes new: templates that show the format, presets that look like
// something; both render, check clean and are in their saved layout.
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "host/cli/presets.h"
#include "host/io/png_io.h"
#include "model/bitmap.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

TEST(NewCommandTest, ATemplateHasASpriteAndAKeyOfEachKindOfTrack) {
  // The type is looked for first, so a build without it skips the test instead of failing it.
  if (!TypeBuilt("ParticleEffect")) GTEST_SKIP() << "not built yet";
  const auto effect = RunMotes({"new", "ParticleEffect"});
  ASSERT_EQ(effect.status, 0) << effect.err;
  // The parts run over line ends and indentation, so they pin the layout as well as the keys. The
  // keys are neutral: white at full alpha, and a value of 1.
  for (const char* part :
       {"<fileReference", "resourceName=\"dot\"",
        "<colorOverLife>\n      <key t=\"0\" r=\"255\" g=\"255\" b=\"255\" a=\"255\" />",
        "<sizeOverLife>\n      <key t=\"0\" v=\"1\" />", "<sizeTrack>\n      <key t=\"0\" v=\"1\" />"}) {
    EXPECT_TRUE(Contains(effect.out, part)) << part << "\n" << effect.out;
  }
  EXPECT_FALSE(Contains(effect.out, "<velocityOverLife>")) << "one key of each kind, not one per track";
  // A shape has other tracks than an effect, so its position and count tracks are looked for by
  // name.
  const auto circle = RunMotes({"new", "CircleShape"});
  EXPECT_TRUE(Contains(circle.out, "<positionTrack>")) << circle.out;
  EXPECT_TRUE(Contains(circle.out, "<countTrack>")) << circle.out;
  EXPECT_TRUE(Contains(RunMotes({"new", "ParticleEfect"}).err, "did you mean 'ParticleEffect'?"));
}

TEST(NewCommandTest, TemplatesLookLikeTheDefaultsAndRenderAsTheyAre) {
  for (const char* type : {"PathShape", "PointShape", "RectShape", "MaskShape", "CircleShape", "SpriteParticleEffect",
                           "TrailEffect", "ParticleEffect", "SparkEffect"}) {
    // Only the missing type is passed over; the others are still checked.
    if (!TypeBuilt(type)) continue;
    SCOPED_TRACE(type);
    TempFolder dir;
    const auto made = RunMotes({"new", type});
    ASSERT_EQ(made.status, 0) << made.err;
    WriteFile(dir / "new.xml", made.out);
    EXPECT_EQ(RunMotes({"check", dir / "new.xml"}).status, 0);
    ASSERT_EQ(RunMotes({"resave", dir / "new.xml", dir / "again.xml"}).status, 0);
    // Resaving must give back the very text that new printed, so a template is already in the
    // layout a save would write.
    EXPECT_EQ(ReadFile(dir / "again.xml"), made.out);
  }
  if (!TypeBuilt("ParticleEffect")) return;
  // The example keys leave the picture as the plain defaults draw it.
  TempFolder dir;
  // Two documents for the same picture: the template with its example keys, and a hand-written one
  // that leaves each track out.
  WriteFile(dir / "template.xml", RunMotes({"new", "ParticleEffect"}).out);
  WriteFile(dir / "plain.xml",
            "<scene end=\"99\">\n  <object type=\"PointShape\" name=\"emitter\"/>\n"
            "  <object type=\"ParticleEffect\" name=\"effect\" shape=\"emitter\">\n"
            "    <fileReference resourceName=\"dot\" resourceId=\"32\"/>\n  </object>\n</scene>\n");
  // Each name serves twice, as the scene's file name and as its output folder, so the two renders
  // do not overwrite each other. Only frame 40 is written.
  for (const char* name : {"template", "plain"}) {
    ASSERT_EQ(RunMotes({"render", dir / (std::string(name) + ".xml"), "-o", dir / name, "--frames", "40-40",
                        "--no-sheet", "--no-preview"})
                  .status,
              0);
  }
  // Decoded pixels are compared, not the bytes of the files.
  EXPECT_EQ(testing::PixelsOfFile(dir / "template/frame_00040.png"),
            testing::PixelsOfFile(dir / "plain/frame_00040.png"));
}

// The templates of the stroke-drawn types as they come: 13 frames, none of
// them blank, each different from the one before.
TEST(NewCommandTest, TrailAndSparkTemplatesRenderFramesThatMove) {
  for (const char* type : {"TrailEffect", "SparkEffect"}) {
    if (!TypeBuilt(type)) continue;
    SCOPED_TRACE(type);
    TempFolder dir;
    WriteFile(dir / "new.xml", RunMotes({"new", type}).out);
    const auto render =
        RunMotes({"render", dir / "new.xml", "-o", dir / "out", "--frames", "0-12", "--no-sheet", "--no-preview"});
    ASSERT_EQ(render.status, 0) << render.err;
    // Empty at first, so frame 0 differs from it by size alone; the real comparisons start with
    // frame 1.
    std::vector<uint8_t> before;
    for (int32_t frame = 0; frame <= 12; ++frame) {
      char name[32];
      // Five digits with leading zeros, as render names its files by default: frame 7 is
      // out/frame_00007.png.
      std::snprintf(name, sizeof name, "out/frame_%05d.png", frame);
      Bitmap image;
      std::string why;
      ASSERT_TRUE(PngIo::Read(dir / name, &image, &why)) << why;
      const uint8_t* bits = image.GetBits();
      // Copied out because the bitmap ends with this pass of the loop, while the pixels are needed
      // in the next one. The cast makes the product of stride and height a std::size_t.
      const std::vector<uint8_t> pixels(bits, bits + static_cast<std::size_t>(image.GetStride()) * image.GetHeight());
      // The template's background is black: a lit colour byte is a particle.
      int64_t lit = 0;
      // Four bytes a pixel, of which the first three are summed and the fourth is left out, so
      // that an opaque black pixel is not counted. The sum is compared before the choice is made:
      // bytes 0, 0, 9 add 1 to lit, and 0, 0, 0 add nothing.
      for (std::size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
      EXPECT_GT(lit, 0) << "frame " << frame << " is blank";
      EXPECT_TRUE(pixels != before) << "frame " << frame << " is the frame before";
      before = pixels;
    }
  }
}

TEST(NewCommandTest, EveryPresetChecksCleanAndRenders) {
  for (const char* type :
       {"PointShape", "RectShape", "CircleShape", "ParticleEffect", "SpriteParticleEffect", "SmokeEffect"}) {
    // Unlike the template tests, one missing type here skips the whole test and not just a single
    // preset.
    if (!TypeBuilt(type)) GTEST_SKIP() << type << " not built yet";
  }
  // The order counts as well as the names, so a new preset has to be entered here in its place.
  ASSERT_EQ(Presets::Names(), (std::vector<std::string>{"fireworks", "smoke", "rain", "snow", "sparkles"}));
  for (const std::string& name : Presets::Names()) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const auto made = RunMotes({"new", "--preset", name});
    ASSERT_EQ(made.status, 0) << made.err;
    WriteFile(dir / "preset.xml", made.out);
    // The check's findings are read from standard output, hence check.out in the message below.
    const auto check = RunMotes({"check", dir / "preset.xml"});
    EXPECT_EQ(check.status, 0) << check.out;
    ASSERT_EQ(RunMotes({"resave", dir / "preset.xml", dir / "again.xml"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "again.xml"), made.out) << "written as its objects save it";
    // Rendered a quarter of its size: the frames' size is --size's test.
    const auto small = RunMotes({"new", "--preset", name, "--size", "480x270"});
    ASSERT_EQ(small.status, 0) << small.err;
    WriteFile(dir / "small.xml", small.out);
    // The contact sheet is not turned off, so it is made from these two frames too.
    const auto render = RunMotes({"render", dir / "small.xml", "-o", dir / "out", "--frames", "30-31", "--no-preview"});
    EXPECT_EQ(render.status, 0) << render.err;
    // A preset must render without a single warning, not just with status 0.
    EXPECT_TRUE(render.err.empty()) << render.err;
    // The space before the 0 matters: without it a line with "10 particles alive" would match as
    // well.
    EXPECT_EQ(render.out.find(" 0 particles alive"), std::string::npos) << render.out;
  }
  const auto unknown = RunMotes({"new", "--preset", "firework"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Contains(unknown.err, "did you mean 'fireworks'?")) << unknown.err;
  // Both are mistakes in the arguments, so both give status 2: --preset without a name, and a type
  // together with a preset.
  EXPECT_EQ(RunMotes({"new", "--preset"}).status, 2);
  EXPECT_EQ(RunMotes({"new", "PointShape", "--preset", "snow"}).status, 2);
}

// Presets are 1920 x 1080; --size gives the same document with another
// frame (everything in it is a share of the frame), and refuses sizes no
// scene takes.
TEST(NewCommandTest, PresetsAreFullHdAndSizeChangesOnlyTheFrame) {
  for (const std::string& name : Presets::Names()) {
    SCOPED_TRACE(name);
    const auto full = RunMotes({"new", "--preset", name});
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_TRUE(Contains(full.out, "<scene width=\"1920\" height=\"1080\" ")) << full.out.substr(0, 120);
    const auto small = RunMotes({"new", "--preset", name, "--size", "640x360"});
    ASSERT_EQ(small.status, 0) << small.err;
    // The expected text is the full-size document with two replacements, so a difference anywhere
    // else fails the comparison.
    std::string expected = full.out;
    // The lengths are those of the text taken out: width="1920" has 12 characters and
    // height="1080" has 13. Each find takes the first match, which is the scene's own attribute at
    // the top. The second search runs after the first replacement, so the shift by one character
    // does no harm.
    expected.replace(expected.find("width=\"1920\""), 12, "width=\"640\"");
    expected.replace(expected.find("height=\"1080\""), 13, "height=\"360\"");
    EXPECT_EQ(small.out, expected);
  }
  // In turn: a zero side, a missing height, a missing width, a side that is too large, a third
  // part, a sign, a leading space and a capital X.
  for (const char* size : {"0x10", "10x", "x10", "9000x10", "10x10x", "-5x10", " 10x10", "10X10"}) {
    const auto r = RunMotes({"new", "--preset", "snow", "--size", size});
    EXPECT_EQ(r.status, 2) << size;
    EXPECT_TRUE(Contains(r.err, "--size needs WxH")) << r.err;
  }
  // 8192 is accepted where 9000 above was refused, and a side of 1 is enough.
  EXPECT_EQ(RunMotes({"new", "--preset", "snow", "--size", "8192x1"}).status, 0);
  EXPECT_TRUE(Contains(RunMotes({"new", "PointShape", "--size", "10x10"}).err, "--size goes with --preset"));
}

}  // namespace
}  // namespace motes::host
