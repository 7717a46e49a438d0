// motes check and the check that motes render runs first, as a user meets
// them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::RunMotes;
using testing::RunMotesWithInput;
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

// GoogleTest makes a new fixture object for each test, so a test that adds files to the folder
// cannot disturb another.
class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the files are written, and GoogleTest then leaves out the
    // test body.
    if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
    WriteFile(dir / "typos.xml", kTypos);
    WriteFile(dir / "clean.xml", "<scene width=\"32\" height=\"24\" end=\"2\"/>\n");
  }
  TempFolder dir;
};

TEST_F(CheckCommandTest, OneLinePerFindingAndExitTwo) {
  const auto r = RunMotes({"check", dir / "typos.xml"});
  EXPECT_EQ(r.status, 2) << r.err;
  // The / binds tighter than the +, so each path is whole before the text is joined to it.
  EXPECT_EQ(r.out, dir / "typos.xml" + ":4: ParticleEffect 'sparks': <effectElement> has no attribute 'sped'; " +
                       "did you mean 'speed'?\n" + dir / "typos.xml" +
                       ":5: ParticleEffect 'sparks': unknown element <colourOverLife>; did you mean " +
                       "<colorOverLife>?\n" + dir / "typos.xml" + ": 2 problems\n");
  const auto clean = RunMotes({"check", dir / "clean.xml"});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, dir / "clean.xml" + ": no problems found\n");
  // The clean scene comes first: one scene with findings decides the status of the whole run.
  const auto both = RunMotes({"check", dir / "clean.xml", dir / "typos.xml"});
  EXPECT_EQ(both.status, 2);
  // A file that is not there is reported on standard output, where the findings go, not on
  // standard error.
  const auto missing = RunMotes({"check", dir / "none.xml"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.out, "none.xml: no such file")) << missing.out;
  EXPECT_EQ(RunMotes({"check"}).status, 2);
}

// What a script reads: each finding's place down to the column of the name
// it is about, that name, and the name it should be.
TEST_F(CheckCommandTest, JsonGivesEachFindingsPlaceKeyAndSuggestion) {
  const auto r = RunMotes({"check", "--json", dir / "typos.xml", dir / "clean.xml"});
  EXPECT_EQ(r.status, 2) << r.err;
  const auto answer = nlohmann::json::parse(r.out);
  // Asserted, because the constant JSON value below does not check the indexes it is asked for.
  ASSERT_EQ(answer["scenes"].size(), 2u);
  const auto& typos = answer["scenes"][0];
  EXPECT_EQ(typos["file"], dir / "typos.xml");
  EXPECT_EQ(typos["problems"], 2);
  // The whole object is compared, so an added or missing member fails too. Column 20 counts from
  // 1: four spaces, then "<effectElement" in columns 5 to 18, a space in 19, and "sped" starts at
  // 20.
  EXPECT_EQ(typos["findings"][0],
            nlohmann::json({{"file", dir / "typos.xml"},
                            {"line", 4},
                            {"column", 20},
                            {"object", "ParticleEffect 'sparks'"},
                            {"key", "sped"},
                            {"message", "<effectElement> has no attribute 'sped'; did you mean 'speed'?"},
                            {"suggestion", "speed"}}));
  // An element's column is that of its name, not of its bracket: four spaces, "<" in column 5, the
  // name from 6.
  EXPECT_EQ(typos["findings"][1]["column"], 6);
  EXPECT_EQ(typos["findings"][1]["key"], "colourOverLife");
  EXPECT_EQ(typos["findings"][1]["suggestion"], "colorOverLife");
  // A clean scene keeps its entry, with an empty array of findings rather than null.
  EXPECT_EQ(answer["scenes"][1],
            nlohmann::json({{"file", dir / "clean.xml"}, {"problems", 0}, {"findings", nlohmann::json::array()}}));
  // A scene that does not load names no key and suggests nothing.
  WriteFile(dir / "broken.xml", "<scene width=\"32\"");
  const auto broken = nlohmann::json::parse(RunMotes({"check", "--json", dir / "broken.xml"}).out);
  const auto& finding = broken["scenes"][0]["findings"][0];
  EXPECT_TRUE(finding["key"].is_null()) << finding;
  EXPECT_TRUE(finding["suggestion"].is_null()) << finding;
  EXPECT_TRUE(finding["column"].is_null()) << finding;
}

TEST_F(CheckCommandTest, DashReadsTheSceneFromStandardInput) {
  const auto r = RunMotesWithInput({"check", "-"}, kTypos);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(Contains(r.out, "<stdin>:4: ParticleEffect 'sparks': <effectElement> has no attribute 'sped'")) << r.out;
  EXPECT_TRUE(Contains(r.out, "<stdin>: 2 problems\n")) << r.out;
  // Through a pipe, as a script feeds it.
  const std::string piped = "cat " + testing::ShellQuote(dir / "typos.xml") + " | " +
                            testing::ShellQuote(testing::BuildDir() + "/motes") + " check - > " +
                            testing::ShellQuote(dir / "piped");
  // A pipeline's status is that of its last command, here motes; std::system returns it packed,
  // hence WEXITSTATUS.
  EXPECT_EQ(WEXITSTATUS(std::system(piped.c_str())), 2);
  EXPECT_TRUE(Contains(testing::ReadFile(dir / "piped"), "<stdin>: 2 problems\n")) << testing::ReadFile(dir / "piped");
  const auto twice = RunMotesWithInput({"check", "-", "-"}, kTypos);
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(Contains(twice.err, "standard input (-) can be read only once")) << twice.err;
}

TEST_F(CheckCommandTest, RenderWarnsAndRendersOrWithStrictRefuses) {
  const auto warned = RunMotes({"render", dir / "typos.xml", "-o", dir / "out", "--no-preview"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_TRUE(Contains(warned.err, "motes: warning: " + dir / "typos.xml" + ":4: ParticleEffect 'sparks'"))
      << warned.err;
  EXPECT_TRUE(Contains(warned.err, "did you mean <colorOverLife>?")) << warned.err;
  // end="2" gives frames 0, 1 and 2; with --no-preview the sheet is the fourth and last file.
  EXPECT_EQ(FilesIn(dir.Path() / "out").size(), 4u) << "three frames and the sheet";
  const auto strict = RunMotes({"render", dir / "typos.xml", "-o", dir / "strict", "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_TRUE(Contains(strict.err, "2 problems; nothing rendered (--strict)")) << strict.err;
  // The refusal comes before the output folder is made, so not even an empty one is left.
  EXPECT_FALSE(std::filesystem::exists(dir / "strict"));
  const auto fine = RunMotes({"render", dir / "clean.xml", "-o", dir / "fine", "--strict"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_TRUE(fine.err.empty()) << fine.err;
}

}  // namespace
}  // namespace motes::host
