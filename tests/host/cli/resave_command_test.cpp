// motes resave into another folder writes a scene that still finds its
// images.
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::ReadFile;
using testing::RunMotes;
using testing::RunMotesWithInput;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

TEST(ResaveCommandTest, MediaPathsAreRebasedOntoTheNewFolder) {
  if (!TypeBuilt("MaskShape")) GTEST_SKIP() << "not built yet";
  TempFolder dir;
  ASSERT_EQ(RunMotes({"make-images", dir / "project/media"}).status, 0);
  const std::string scene =
      "<scene width=\"16\" height=\"16\" end=\"1\" backgroundImage=\"night-town.png\" media=\"media\">\n"
      "  <object type=\"MaskShape\" name=\"m\">\n"
      "    <shapeElement fileName=\"heart.png\"/>\n"
      "  </object>\n</scene>\n";
  WriteFile(dir / "project/scene.xml", scene);
  // Deeper, in folders that do not exist yet.
  const std::string out = dir / "elsewhere/a/b/scene.xml";
  const auto resave = RunMotes({"resave", dir / "project/scene.xml", out});
  ASSERT_EQ(resave.status, 0) << resave.err;
  const std::string text = ReadFile(out);
  EXPECT_TRUE(Contains(text, "media=\"../../../project/media\"")) << text;
  const auto render = RunMotes({"render", out, "-o", dir / "frames", "--no-preview"});
  EXPECT_EQ(render.status, 0) << render.err;
  // Back beside the original: the same text as a resave in place.
  ASSERT_EQ(RunMotes({"resave", out, dir / "project/again.xml"}).status, 0);
  ASSERT_EQ(RunMotes({"resave", dir / "project/scene.xml", dir / "project/same.xml"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "project/again.xml"), ReadFile(dir / "project/same.xml"));
  EXPECT_TRUE(Contains(ReadFile(dir / "project/same.xml"), "media=\"media\""));
}

TEST(ResaveCommandTest, ASceneWithoutAMediaAttributeGetsOne) {
  TempFolder dir;
  ASSERT_EQ(RunMotes({"make-images", dir / "p"}).status, 0);
  WriteFile(dir / "p/scene.xml", "<scene width=\"8\" height=\"8\" end=\"0\" backgroundImage=\"night-town.png\"/>");
  ASSERT_EQ(RunMotes({"resave", dir / "p/scene.xml", dir / "q/scene.xml"}).status, 0);
  EXPECT_TRUE(Contains(ReadFile(dir / "q/scene.xml"), "media=\"../p\"")) << ReadFile(dir / "q/scene.xml");
  EXPECT_EQ(RunMotes({"render", dir / "q/scene.xml", "-o", dir / "out", "--no-preview"}).status, 0);
}

// A scene from standard input stands in the working folder: its media are
// found from there, and a resave into another folder is rebased from there.
TEST(ResaveCommandTest, DashReadsTheSceneFromStandardInput) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path() / "p/media");
  ASSERT_TRUE(testing::WriteLitImage(dir / "p/media/sky.png", 8, 8));
  const std::string scene = "<scene width=\"8\" height=\"8\" end=\"0\" media=\"media\" backgroundImage=\"sky.png\"/>";
  const auto out = RunMotesWithInput({"resave", "-", "-"}, scene, dir / "p");
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(Contains(out.out, "media=\"media\"")) << out.out;
  ASSERT_EQ(RunMotesWithInput({"resave", "-", dir / "q/scene.xml"}, scene, dir / "p").status, 0);
  EXPECT_TRUE(Contains(ReadFile(dir / "q/scene.xml"), "media=\"../p/media\"")) << ReadFile(dir / "q/scene.xml");
  const auto lost = RunMotesWithInput({"resave", "-", "-"}, scene, dir.Path().string());
  EXPECT_EQ(lost.status, 2);
  EXPECT_TRUE(Contains(lost.err, "<stdin>:1: ")) << lost.err;
}

}  // namespace
}  // namespace motes::host
