#include "host/render/renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::TempFolder;
using testing::TypeBuilt;

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  }
  TempFolder dir;
  ModuleLoader module;
  RenderHost host;
};

TEST_F(RendererTest, OnlyEffectsBeforeAnEdgeReaderDrawWhileReplaying) {
  Scene scene(module, host);
  Diagnostic problem;
  auto effect = [](const char* name, int edges) {
    return std::string("  <object type=\"ParticleEffect\" name=\"") + name +
           "\" shape=\"p\"><effectElement edgeInteraction=\"" + std::to_string(edges) + "\"/></object>\n";
  };
  const std::string text = "<scene width=\"32\" height=\"32\">\n  <object type=\"PointShape\" name=\"p\"/>\n" +
                           effect("a", 0) + effect("b", 0) + effect("c", 1) + effect("d", 0) + effect("e", 1) +
                           effect("f", 0) + "</scene>\n";
  ASSERT_TRUE(scene.LoadText(text, dir / "s.xml", &problem)) << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  const bool expected[] = {true, true, true, true, false, false};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(renderer.DrawsDuringReplay(i), expected[i]) << i;
}

TEST_F(RendererTest, EveryFrameStartsFromTheBackgroundAndParticlesDrawOverIt) {
  Scene scene(module, host);
  Diagnostic problem;
  ASSERT_TRUE(scene.LoadText("<scene width=\"40\" height=\"30\" background=\"#0a141e\">\n"
                             "  <object type=\"PointShape\" name=\"p\"/>\n"
                             "  <object type=\"ParticleEffect\" name=\"e\" shape=\"p\"/>\n</scene>\n",
                             dir / "s.xml", &problem))
      << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  renderer.SeekTo(0);
  std::memset(host.Frame().GetBits(), 0xff, static_cast<std::size_t>(host.Frame().GetStride()) * 30);
  for (int f = 0; f < 20; ++f) renderer.Render(f);
  EXPECT_GT(renderer.LiveCount(), 0);
  int background = 0, other = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = host.Frame().PixelAddress(x, y);
      (p[0] == 0x1e && p[1] == 0x14 && p[2] == 0x0a && p[3] == 0xff ? background : other)++;
    }
  }
  EXPECT_GT(background, 40 * 30 / 2);
  EXPECT_GT(other, 0) << "particles are drawn";
}

// Frame-wide sprites by the hundred thousand: the effect leaves out what its
// per-frame work bound cannot pay for, and the renderer names it once.
TEST_F(RendererTest, AnEffectThatLeavesSpritesOutIsNamedInAWarning) {
  Scene scene(module, host);
  Diagnostic problem;
  const std::string media = testing::ExamplesDir() + "/media";
  ASSERT_TRUE(scene.LoadText(
      "<scene width=\"32\" height=\"24\" end=\"1\" media=\"" + media + "\">\n"
      "  <object type=\"PointShape\" name=\"p\"/>\n"
      "  <object type=\"SpriteParticleEffect\" name=\"quiet\" shape=\"p\">\n"
      "    <fileReference imagePath=\"flake.png\" secondImagePath=\"\"/>\n  </object>\n"
      "  <object type=\"SpriteParticleEffect\" name=\"storm\" shape=\"p\">\n"
      "    <effectBase lifetime=\"1000\" limit=\"131072\" particlesPerEmission=\"131072\"/>\n"
      "    <effectElement size=\"1500\" sizeVariation=\"0\" speed=\"0\" centered=\"1\"/>\n"
      "    <fileReference imagePath=\"flake.png\" secondImagePath=\"\"/>\n  </object>\n</scene>\n",
      dir / "s.xml", &problem))
      << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  renderer.SeekTo(0);
  EXPECT_TRUE(renderer.CutWarnings("s.xml").empty());
  renderer.Render(0);
  renderer.Render(1);
  const std::vector<std::string> warnings = renderer.CutWarnings("s.xml");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("s.xml: warning: effect 'storm': 2 frames (first 0)"), std::string::npos)
      << warnings[0];
}

}  // namespace
}  // namespace motes::host
