#include "host/render/renderer.h"

#include <cstring>
#include <gtest/gtest.h>

#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::TempFolder;
using testing::TypeBuilt;

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the module is not opened and gtest leaves out the
    // test body. A failed ASSERT on the next line also stops the body, so a running test can count
    // on an open module.
    if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  }
  // Scenes and renderers are locals of the test bodies, so they are destroyed before these
  // members, and the module and host outlive what was built on them.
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
  // The last edge reader is e, at index 4. Effects a to d come before it and must draw, c included
  // although it reads edges itself, because e sees its output. Nothing after e reads the frame, so
  // e and f can skip drawing in a replay.
  const bool expected[] = {true, true, true, true, false, false};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(renderer.DrawsDuringReplay(i), expected[i]) << i;
}

TEST_F(RendererTest, EveryFrameStartsFromTheBackgroundAndParticlesDrawOverIt) {
  Scene scene(module, host);
  Diagnostic problem;
  ASSERT_TRUE(
      scene.LoadText("<scene width=\"40\" height=\"30\" background=\"#0a141e\">\n"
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
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a frame cut at its budget blends 10^8 pixels: minutes without optimisation; "
                  "the plain build runs it";
#endif
  Scene scene(module, host);
  Diagnostic problem;
  const std::string media = testing::ExamplesDir() + "/media";
  ASSERT_TRUE(
      scene.LoadText("<scene width=\"32\" height=\"24\" end=\"21\" media=\"" + media +
                         "\">\n"
                         "  <object type=\"PointShape\" name=\"p\"/>\n"
                         "  <object type=\"SpriteParticleEffect\" name=\"quiet\" shape=\"p\">\n"
                         "    <fileReference imagePath=\"flake.png\" secondImagePath=\"\"/>\n  </object>\n"
                         "  <object type=\"SpriteParticleEffect\" name=\"storm\" shape=\"p\">\n"
                         "    <effectBase lifetime=\"1000\" limit=\"400000\" particlesPerEmission=\"16384\"/>\n"
                         "    <effectElement size=\"1500\" sizeVariation=\"0\" speed=\"0\" centered=\"1\"/>\n"
                         "    <fileReference imagePath=\"flake.png\" secondImagePath=\"\"/>\n  </object>\n</scene>\n",
                     dir / "s.xml", &problem))
      << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  // Twenty frames of births (an update makes at most 16384) before the two
  // drawn ones: more frame-wide sprites than the budget of this frame pays.
  renderer.SeekTo(20);
  EXPECT_TRUE(renderer.CutWarnings("s.xml").empty());
  renderer.Render(20);
  renderer.Render(21);
  const std::vector<std::string> warnings = renderer.CutWarnings("s.xml");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("s.xml: warning: effect 'storm': 2 frames (first 20)"), std::string::npos) << warnings[0];
}

// A spark effect with a preroll over a bar drawn by the effect before it:
// the preroll reads its edges from the first frame's picture under it, so
// that on the first frame no spark has fallen through the bar.
TEST_F(RendererTest, APrerollReadsTheEdgesOfTheFirstFramesPictureUnderItsEffect) {
  if (!TypeBuilt("SparkEffect")) GTEST_SKIP() << "SparkEffect not built yet";
  ASSERT_TRUE(testing::WriteLitImage(dir / "bar.png", 8, 1));
  auto scene = [](int preroll) {
    return "<scene width=\"160\" height=\"120\" background=\"#000000\">\n"
           "  <object type=\"PointShape\" name=\"low\"><shapeBase positionX=\"0.5\" positionY=\"0.5\"/></object>\n"
           "  <object type=\"PointShape\" name=\"high\"><shapeBase positionX=\"0.5\" positionY=\"0.05\" "
           "emissionAngle=\"180\" spreadAngle=\"15\"/></object>\n"
           "  <object type=\"ParticleEffect\" name=\"bar\" shape=\"low\">\n"
           "    <effectBase lifetime=\"1000\" lifetimeVariation=\"0\" limit=\"1\" preroll=\"100\"/>\n"
           "    <effectElement size=\"600\" sizeVariation=\"0\" speed=\"0\" spin=\"0\" spinVariation=\"0\" "
           "gravity=\"0\" centered=\"1\"/>\n"
           "    <fileReference imagePath=\"bar.png\" secondImagePath=\"\"/>\n  </object>\n"
           "  <object type=\"SparkEffect\" name=\"sparks\" shape=\"high\">\n"
           "    <effectBase lifetime=\"200\" particlesPerEmission=\"2\" preroll=\"" +
           std::to_string(preroll) +
           "\"/>\n"
           "    <effectElement speed=\"120\" speedVariation=\"0\" gravity=\"0\" floor=\"0\" edgeInteraction=\"1\"/>\n"
           "  </object>\n</scene>\n";
  };
  for (const int preroll : {0, 40}) {
    SCOPED_TRACE(preroll);
    RenderHost sceneHost;
    Scene loaded(module, sceneHost);
    Diagnostic problem;
    ASSERT_TRUE(loaded.LoadText(scene(preroll), dir / "s.xml", &problem)) << problem.Format();
    Renderer renderer(loaded, sceneHost);
    ASSERT_TRUE(renderer.Prepare());
    renderer.SeekTo(0);
    renderer.Render(0);
    // The bar covers rows 54 .. 65; sparks fly 7.5 pixels a frame with
    // streaks of about 11.
    int lit = 0, sparks = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const bool on = sceneHost.Frame().PixelAddress(x, y)[1] > 0;
        if (y < 50) sparks += on;
        if (y >= 80) lit += on;
      }
    }
    EXPECT_GT(sparks, 0);
    EXPECT_EQ(lit, 0) << "no spark under the bar";
  }
}

// A preroll its work bound ends early, and births the side storage's
// budget refuses, are named in warnings like cut frames.
TEST_F(RendererTest, ACutPrerollAndRefusedBirthsAreNamedInWarnings) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "half a million particles stepped 44 times: slow without optimisation; the plain build runs it";
#endif
  if (!TypeBuilt("TrailEffect")) GTEST_SKIP() << "TrailEffect not built yet";
  Scene scene(module, host);
  Diagnostic problem;
  ASSERT_TRUE(scene.LoadText(
      "<scene width=\"32\" height=\"24\" end=\"3\">\n"
      "  <object type=\"PointShape\" name=\"p\"/>\n"
      "  <object type=\"ParticleEffect\" name=\"flood\" shape=\"p\">\n"
      "    <effectBase lifetime=\"1000\" limit=\"1000000\" particlesPerEmission=\"16384\" preroll=\"70\"/>\n"
      "  </object>\n"
      "  <object type=\"TrailEffect\" name=\"comets\" shape=\"p\">\n"
      "    <effectBase lifetime=\"1000\" limit=\"1000000\" particlesPerEmission=\"16384\" "
      "framesBetweenEmissions=\"1\"/>\n"
      "    <effectElement trailLength=\"256\" speed=\"0\"/>\n"
      "  </object>\n</scene>\n",
      dir / "s.xml", &problem))
      << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  renderer.SeekTo(0);
  for (int32_t f = 0; f < 3; ++f) renderer.Render(f);
  const std::vector<std::string> warnings = renderer.CutWarnings("s.xml");
  ASSERT_EQ(warnings.size(), 2u) << (warnings.empty() ? "" : warnings[0]);
  // 16384 births a frame: the steps of 44 frames pass 2^24.
  EXPECT_EQ(warnings[0],
            "s.xml: warning: effect 'flood': its preroll ran 44 of the 70 frames asked for: the rest "
            "would pass the effect's preroll work bound");
  // 64 MiB of 2,056-byte rings: 32,640 trails, full in the second frame.
  EXPECT_NE(warnings[1].find("s.xml: warning: effect 'comets': 2 frames (first 1) could not make all their "
                             "births, up to 16384 refused a frame"),
            std::string::npos)
      << warnings[1];
  EXPECT_EQ(scene.Effects()[1]->GetLiveCount(), 32640);
}

// Effects for the seek tests: `edges` 1 reads the frame into an edge map
// every third frame; big additive dots make edges for later effects.
std::string Effect(const char* name, int edges) {
  // The object refers to a shape named p, so the scene text must declare one; the callers put it
  // in the head, before the effects.
  return std::string("  <object type=\"ParticleEffect\" name=\"") + name +
         "\" shape=\"p\"><effectBase lifetime=\"40\" particlesPerEmission=\"3\"/>"
         "<effectElement size=\"40\" speed=\"60\" bounce=\"0.8\" edgeInteraction=\"" +
         std::to_string(edges) + "\"/></object>\n";
}

// Frame `frame` as a seek renders it, and as a render from the start does.
struct Rendered {
  std::vector<uint8_t> seeked, full;
  // Set by the seeking pass alone, as are the progress pairs, which hold frames done and frames in
  // total in the order reported.
  int64_t replayFramesDrawn = 0;
  std::vector<std::pair<int64_t, int64_t>> progress;
};

// Each pass builds its own host, scene and renderer, so no particle state or pixels can leak from
// the seek into the full render it is compared with.
Rendered RenderBothWays(ModuleLoader& module, const std::string& text, const std::string& path, int32_t frame) {
  Rendered out;
  auto bytes = [](const Bitmap& b) {
    // Copies whole rows, padding included, because the host and its bitmap are gone when the pass
    // ends. The cast widens the product before it is used as a pointer offset.
    return std::vector<uint8_t>(b.GetBits(), b.GetBits() + static_cast<std::ptrdiff_t>(b.GetStride()) * b.GetHeight());
  };
  for (bool seek : {true, false}) {
    RenderHost host;
    Scene scene(module, host);
    Diagnostic problem;
    // ASSERT macros return without a value and cannot be used in a function that returns one, so a
    // failure here is recorded and the pass goes on.
    EXPECT_TRUE(scene.LoadText(text, path, &problem)) << problem.Format();
    Renderer renderer(scene, host);
    EXPECT_TRUE(renderer.Prepare());
    if (seek) {
      // Seeking to frame 40 replays frames 0 to 39 and leaves 40 itself to the Render call that
      // both passes share.
      renderer.SeekTo(frame, [&](int64_t done, int64_t total) { out.progress.emplace_back(done, total); });
      out.replayFramesDrawn = renderer.ReplayFramesDrawn();
    } else {
      renderer.SeekTo(0);
      // The reference draws every earlier frame in order, so its objects and edge maps have seen
      // everything a replay might leave out.
      for (int32_t f = 0; f < frame; ++f) renderer.Render(f);
    }
    renderer.Render(frame);
    (seek ? out.seeked : out.full) = bytes(host.Frame());
  }
  return out;
}

TEST_F(RendererTest, ASeekDrawsOnlyInTheFramesAnEdgeMapReadsAndGivesTheSameBytes) {
  ASSERT_TRUE(testing::WriteLitImage(dir / "sky.png", 8, 8, 4));
  const std::string head =
      "<scene width=\"48\" height=\"48\" end=\"99\" backgroundImage=\"sky.png\">\n"
      "  <object type=\"PointShape\" name=\"p\"/>\n";
  struct Case {
    const char* name;
    std::string objects;
    int64_t drawnFrames;  // of the 40 replayed
  } cases[] = {
      // b reads in frames 0, 3, ..., 39: a is drawn in those 14 only.
      {"a before a reader", Effect("a", 0) + Effect("b", 1) + Effect("c", 0), 14},
      // The first effect reads the background alone: nothing is drawn, but
      // the background is there for it (and for b after it).
      {"readers only", Effect("a", 1) + Effect("b", 1), 14},
      {"no reader", Effect("a", 0) + Effect("b", 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = RenderBothWays(module, head + c.objects + "</scene>\n", dir / "s.xml", 40);
    EXPECT_TRUE(r.seeked == r.full) << "a seek gives the bytes of a render from the start";
    EXPECT_EQ(r.replayFramesDrawn, c.drawnFrames);
    ASSERT_EQ(r.progress.size(), 40u) << "every replayed frame is reported";
    EXPECT_EQ(r.progress.front(), std::make_pair(int64_t{1}, int64_t{40}));
    EXPECT_EQ(r.progress.back(), std::make_pair(int64_t{40}, int64_t{40}));
  }
}

}  // namespace
}  // namespace motes::host
