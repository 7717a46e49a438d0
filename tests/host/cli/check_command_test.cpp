// motes check and the check that motes render runs first, as a user meets
// them.
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::RunMotes;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

constexpr const char kTypos[] =
    "<scene width=\"32\" height=\"24\" end=\"2\">\n"
    "  <object type=\"PointShape\" name=\"p\"/>\n"
    "  <object type=\"ParticleEffect\" name=\"sparks\" shape=\"p\">\n"
    "    <effectElement sped=\"200\"/>\n"
    "    <colourOverLife/>\n"
    "  </object>\n"
    "</scene>\n";

// Writes one scene with two mistakes and one without, then runs the real program on them and
// compares its exit status and both output streams.
class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
    WriteFile(dir / "typos.xml", kTypos);
    WriteFile(dir / "clean.xml", "<scene width=\"32\" height=\"24\" end=\"2\"/>\n");
  }
  TempFolder dir;
};

TEST_F(CheckCommandTest, OneLinePerFindingAndExitTwo) {
  const auto r = RunMotes({"check", dir / "typos.xml"});
  EXPECT_EQ(r.status, 2) << r.err;
  // The whole output is compared, so the order of the findings, the file name on each line and the
  // closing total all count.
  EXPECT_EQ(r.out, dir / "typos.xml" + ":4: ParticleEffect 'sparks': <effectElement> has no attribute 'sped'; " +
                       "did you mean 'speed'?\n" + dir / "typos.xml" +
                       ":5: ParticleEffect 'sparks': unknown element <colourOverLife>; did you mean " +
                       "<colorOverLife>?\n" + dir / "typos.xml" + ": 2 problems\n");
  const auto clean = RunMotes({"check", dir / "clean.xml"});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, dir / "clean.xml" + ": no problems found\n");
  // One file with problems is enough for status 2, even when it comes after a clean one.
  const auto both = RunMotes({"check", dir / "clean.xml", dir / "typos.xml"});
  EXPECT_EQ(both.status, 2);
  const auto missing = RunMotes({"check", dir / "none.xml"});
  EXPECT_EQ(missing.status, 2);
  // A file that is not there is reported on standard output, among the findings, and not on
  // standard error.
  EXPECT_TRUE(Contains(missing.out, "none.xml: no such file")) << missing.out;
  EXPECT_EQ(RunMotes({"check"}).status, 2);
}

TEST_F(CheckCommandTest, RenderWarnsAndRendersOrWithStrictRefuses) {
  const auto warned = RunMotes({"render", dir / "typos.xml", "-o", dir / "out", "--no-preview"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_TRUE(Contains(warned.err, "motes: warning: " + dir / "typos.xml" + ":4: ParticleEffect 'sparks'"))
      << warned.err;
  EXPECT_TRUE(Contains(warned.err, "did you mean <colorOverLife>?")) << warned.err;
  // Frames 0, 1 and 2 and sheet.png make four; --no-preview keeps preview.webp out of the count.
  EXPECT_EQ(FilesIn(dir.Path() / "out").size(), 4u) << "three frames and the sheet";
  const auto strict = RunMotes({"render", dir / "typos.xml", "-o", dir / "strict", "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_TRUE(Contains(strict.err, "2 problems; nothing rendered (--strict)")) << strict.err;
  // The refusal comes before the output folder is created, so not even an empty folder is left.
  EXPECT_FALSE(std::filesystem::exists(dir / "strict"));
  const auto fine = RunMotes({"render", dir / "clean.xml", "-o", dir / "fine", "--strict"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  // With nothing to warn about, standard error stays empty, and --strict changes nothing for such
  // a scene.
  EXPECT_TRUE(fine.err.empty()) << fine.err;
}

}  // namespace
}  // namespace motes::host
