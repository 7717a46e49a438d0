#include "host/render/seeker.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::ScenesDir;

std::vector<uint8_t> FrameBytes(RenderHost& host) {
  const Bitmap& f = host.Frame();
  return std::vector<uint8_t>(f.GetBits(), f.GetBits() + static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
}

class SeekerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error(); }
  ModuleLoader module;
};

// Every example, rendered from its start in order, and then again frame by
// frame in an order that jumps back and forth, each frame reached through
// the checkpoints made on the way: the same bytes every time.
TEST_F(SeekerTest, EveryExampleSeeksThroughCheckpointsToTheSameBytes) {
  int scenes = 0;
  for (const std::string& name : FilesIn(ScenesDir())) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    SCOPED_TRACE(name);
    RenderHost host;
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.LoadFile(ScenesDir() + "/" + name, &problem)) {
      // Scenes of types this module does not build yet.
      EXPECT_NE(problem.Format().find("not built"), std::string::npos) << problem.Format();
      continue;
    }
    ++scenes;
    Renderer renderer(scene, host);
    ASSERT_TRUE(renderer.Prepare());
    const int32_t start = scene.Settings().start;
    const int32_t end = scene.Settings().end;
    std::vector<std::vector<uint8_t>> frames;
    renderer.SeekTo(start);
    for (int32_t f = start; f <= end; ++f) {
      renderer.Render(f);
      frames.push_back(FrameBytes(host));
    }

    CheckpointStore store(start, 7);
    Seeker seeker(scene, host, renderer, &store);
    const int32_t span = end - start;
    const std::vector<int32_t> order = {
        start + span * 3 / 4, start + span / 4, start + span / 4 + 1, end, start, start + 8,
        start + span / 2,     start + 3};
    for (const int32_t f : order) {
      seeker.Render(f);
      ASSERT_TRUE(FrameBytes(host) == frames[static_cast<std::size_t>(f - start)]) << "frame " << f;
    }
    EXPECT_GT(store.Count(), 3u);
    EXPECT_GE(seeker.Stats().restored, 5) << "the later seeks begin at checkpoints";
    EXPECT_EQ(seeker.Stats().restarts, 1);
    // Past the frames first reached (the first seek, then on to the end),
    // each seek replays less than the spacing.
    EXPECT_LE(seeker.Stats().replayed, span + int64_t{6} * 7);
  }
  EXPECT_GE(scenes, 6);
}

TEST_F(SeekerTest, WithoutCheckpointsASeekBackBeginsAtTheStart) {
  RenderHost host;
  Scene scene(module, host);
  Diagnostic problem;
  ASSERT_TRUE(
      scene.LoadText("<scene width=\"48\" height=\"32\" end=\"30\">\n"
                     "  <object type=\"PointShape\" name=\"p\"/>\n"
                     "  <object type=\"ParticleEffect\" name=\"e\" shape=\"p\"/>\n</scene>\n",
                     testing::BuildDir() + "/s.xml", &problem))
      << problem.Format();
  Renderer renderer(scene, host);
  ASSERT_TRUE(renderer.Prepare());
  Seeker seeker(scene, host, renderer);
  seeker.Render(20);
  const std::vector<uint8_t> twenty = FrameBytes(host);
  seeker.Render(21);
  EXPECT_EQ(seeker.Stats().replayed, 20) << "21 follows 20 without a seek";
  seeker.Render(20);
  EXPECT_EQ(FrameBytes(host), twenty);
  EXPECT_EQ(seeker.Stats().restarts, 2);
  EXPECT_EQ(seeker.Stats().replayed, 40);
  // After an edit nothing is assumed about where the objects stand.
  seeker.Invalidate();
  seeker.Render(21);
  EXPECT_EQ(seeker.Stats().restarts, 3);
}

}  // namespace
}  // namespace motes::host
