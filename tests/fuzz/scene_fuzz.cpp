// Input: scene text, as `motes render` and `motes resave` read it. The
// module is opened for real (the fuzz build's libmotes.so, through its five
// entry points, as the host program does). Every input is loaded; a scene
// that loads is saved, the saved text loaded again and saved once more (it
// must load, and give the same bytes); a small one (a frame of at most
// kMaxFramePixels, at most kMaxObjects objects) is also prepared, sought to
// a frame near its start and rendered for two frames. At the end every
// image handed out must have been given back exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/render/renderer.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes::host;

constexpr int64_t kMaxFramePixels = 96 * 96;
constexpr std::size_t kMaxObjects = 6;
// Frames replayed by the seek, at most.
constexpr int32_t kMaxSeek = 8;
// Images beyond this fail to load (a bad document), which keeps one input
// within the fuzzer's memory limit.
constexpr int64_t kImageBudget = int64_t{96} << 20;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "scene_fuzz: %s\n", what.c_str());
  std::abort();
}

// A stable choice from the input, so that a crash reproduces from it.
uint32_t Hash(const uint8_t* data, std::size_t size) {
  uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

void Render(const Scene& scene, RenderHost& host, uint32_t choice) {
  const SceneSettings& s = scene.Settings();
  if (int64_t{s.width} * s.height > kMaxFramePixels || scene.Objects().size() > kMaxObjects) return;
  Renderer renderer(scene, host);
  if (!renderer.Prepare()) return;
  const int32_t span = std::min<int32_t>(s.end - s.start, kMaxSeek);
  const int32_t first = s.start + static_cast<int32_t>(choice % static_cast<uint32_t>(span + 1));
  renderer.SeekTo(first);
  for (int32_t f = first; f <= std::min(s.end, first + 1); ++f) renderer.Render(f);
  (void)renderer.LiveCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const ModuleLoader& module = motes::fuzz::OpenedModule("scene_fuzz");
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Inside the examples, so that media="media" finds the example images.
  const std::string path = MOTES_SOURCE_DIR "/examples/fuzz.xml";
  RenderHost host;
  host.SetImageMemoryBudget(kImageBudget);
  {
    Scene scene(module, host);
    Diagnostic problem;
    if (scene.LoadText(text, path, &problem)) {
      const std::string saved = scene.Save();
      {
        Scene again(module, host);
        if (!again.LoadText(saved, path, &problem)) Fail("a saved scene does not load: " + problem.Format());
        if (again.Save() != saved) Fail("resaving a saved scene changes it");
      }
      Render(scene, host, Hash(data, size));
    }
  }
  std::string balance;
  if (!host.CheckBalance(&balance)) Fail(balance);
  return 0;
}
