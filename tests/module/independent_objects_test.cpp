// The module shares nothing mutable between independent objects: scenes
// loaded, rendered, saved and cloned on several threads at once, each with
// its own host, give exactly the bytes they give one at a time. What the
// module does share is read only once made: the type registry, the pixel
// kernel tables (built on first use under the language's guard for
// statics), the platform's code page tables; object handles come from one
// atomic counter. The ThreadSanitizer build (make test-thread) runs this
// test to catch any access that is not so.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "host/render/renderer.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

const std::string kExamples = MOTES_SOURCE_DIR "/tests/host/scenes/";

uint64_t Hash(uint64_t h, const uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211u;
  return h;
}

// What one run of a scene gives: a hash per frame and the saved scene.
struct Outcome {
  std::string problem;
  std::vector<uint64_t> frames;
  std::string saved;
};

Outcome RunScene(const ModuleLoader& module, const std::string& scenePath) {
  Outcome out;
  RenderHost host;
  Scene scene(module, host);
  Diagnostic problem;
  if (!scene.LoadFile(scenePath, &problem)) {
    out.problem = problem.Format();
    return out;
  }
  Renderer renderer(scene, host);
  if (!renderer.Prepare()) {
    out.problem = "no background";
    return out;
  }
  // A seek, frames in order, a seek back: rewinds and replays under way.
  const int32_t start = scene.Settings().start;
  for (int32_t seekTo : {start + 12, start}) {
    renderer.SeekTo(seekTo);
    for (int32_t f = seekTo; f < seekTo + 16; ++f) {
      renderer.Render(f);
      const Bitmap& frame = host.Frame();
      uint64_t h = 1469598103934665603u;
      for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        h = Hash(h, frame.PixelAddress(0, y), static_cast<std::size_t>(frame.GetWidth()) * 4);
      }
      out.frames.push_back(h);
    }
  }
  out.saved = scene.Save();
  // Clones made, run and destroyed beside their originals.
  for (EffectObject* effect : scene.Effects()) {
    EffectObject* clone = effect->Clone();
    if (clone == nullptr) continue;
    clone->SetShape(effect->GetShape());
    clone->Rewind(start);
    for (int32_t f = start; f < start + 4; ++f) clone->Simulate(f);
    clone->Destroy();
  }
  for (EmitterShape* shape : scene.Shapes()) {
    EmitterShape* clone = shape->Clone();
    if (clone == nullptr) continue;
    clone->Update(start);
    clone->Destroy();
  }
  return out;
}

TEST(IndependentObjectsTest, ScenesOnSeveralThreadsAtOnceGiveTheirBytesOfOneAtATime) {
  ModuleLoader module;
  ASSERT_TRUE(module.Open(MOTES_BUILD_DIR "/libmotes.so")) << module.Error();
  // Between them every shape type and both particle effects, sprites, a
  // sequence, a mask, edge interaction and a preroll.
  const std::vector<std::string> scenes = {"fountain.xml", "snow.xml", "ring.xml", "path.xml", "mask.xml", "edges.xml"};
  std::vector<Outcome> alone;
  for (const std::string& name : scenes) {
    alone.push_back(RunScene(module, kExamples + name));
    ASSERT_EQ(alone.back().problem, "") << name;
  }
  // Two threads per scene, all at once.
  std::vector<Outcome> together(scenes.size() * 2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < together.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = RunScene(module, kExamples + scenes[i % scenes.size()]); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < together.size(); ++i) {
    const Outcome& expected = alone[i % scenes.size()];
    SCOPED_TRACE(scenes[i % scenes.size()] + " on thread " + std::to_string(i));
    EXPECT_EQ(together[i].problem, "");
    EXPECT_EQ(together[i].frames, expected.frames);
    EXPECT_EQ(together[i].saved, expected.saved);
  }
}

}  // namespace
}  // namespace motes::host
