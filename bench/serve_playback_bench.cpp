// Playback in motes serve: what one frame of the page costs the server, at
// 640 x 360 for every example, on one thread. `direct` is LiveScene::Frame
// (the frame rendered straight on from the one before, then encoded as the
// lossless PNG the page draws); `http` is the same request through the HTTP
// server and its client on the loopback, as the page asks for it, one
// request out at a time. The figure that matters is `fps` against the
// scene's 25: `x_budget` is the 40 ms a frame may take at 25 fps over the
// time it took (above 1 keeps up). Each run plays the scene's whole range
// from its start, looping, and checks that every frame was rendered and
// encoded.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/built_module.h"
#include "host/scene/module_loader.h"
#include "host/serve/live_scene.h"
#include "host/serve/preview_server.h"

namespace motes::host {
namespace {

// Every scene in examples/, by name, so that a new example is measured too.
std::vector<std::string> Examples() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(MOTES_SOURCE_DIR "/examples")) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The example at 640 x 360, its media folder made absolute, written beside
// the other benchmark files.
std::string SceneAt640(const std::string& name) {
  std::ifstream in(MOTES_SOURCE_DIR "/examples/" + name + ".xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string scene = text.str();
  auto replace = [&scene](const std::string& from, const std::string& to) {
    const std::size_t at = scene.find(from);
    if (at != std::string::npos) scene.replace(at, from.size(), to);
  };
  replace("width=\"480\"", "width=\"640\"");
  replace("height=\"320\"", "height=\"360\"");
  replace("media=\"media\"", "media=\"" MOTES_SOURCE_DIR "/examples/media\"");
  const std::string path = MOTES_BUILD_DIR "/bench/serve_" + name + ".xml";
  std::ofstream(path) << scene;
  return path;
}

void Report(benchmark::State& state, int64_t frames, double seconds) {
  const double perFrame = seconds / static_cast<double>(frames);
  state.counters["fps"] = 1.0 / perFrame;
  state.counters["ms_frame"] = 1000.0 * perFrame;
  state.counters["x_budget"] = 0.040 / perFrame;
}

void BM_ServeDirect(benchmark::State& state, const std::string& name) {
  LiveScene live(bench::BuiltModule(), SceneAt640(name));
  std::string error;
  if (!live.Open(&error)) return state.SkipWithError(error.c_str());
  const SceneSettings s = live.Settings();
  int32_t frame = s.start;
  int64_t frames = 0;
  double seconds = 0;
  std::string png;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    ApiError failure;
    if (!live.Frame(frame, &png, &failure) || png.empty()) return state.SkipWithError(failure.message.c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ++frames;
    frame = frame == s.end ? s.start : frame + 1;
  }
  if (live.FramesRendered() != frames) state.SkipWithError("a frame was not rendered");
  Report(state, frames, seconds);
}

void BM_ServeHttp(benchmark::State& state, const std::string& name) {
  LiveScene live(bench::BuiltModule(), SceneAt640(name));
  std::string error;
  if (!live.Open(&error)) return state.SkipWithError(error.c_str());
  ServeOptions options;
  options.port = 0;
  PreviewServer server(live, options);
  if (!server.Bind(&error)) return state.SkipWithError(error.c_str());
  std::thread serving([&server] { server.Run(); });
  httplib::Client client("127.0.0.1", server.Port());
  client.set_keep_alive(true);
  const SceneSettings s = live.Settings();
  int32_t frame = s.start;
  int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = client.Get(("/api/frame?n=" + std::to_string(frame)).c_str());
    if (!result || result->status != 200 || result->body.empty()) {
      state.SkipWithError("a frame request failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ++frames;
    frame = frame == s.end ? s.start : frame + 1;
  }
  server.Stop();
  serving.join();
  if (frames > 0) Report(state, frames, seconds);
}

}  // namespace
}  // namespace motes::host

int main(int argc, char** argv) {
  using namespace motes::host;
  const std::vector<std::string> names = Examples();
  // Wall time: the HTTP case waits on the server thread, whose time the
  // client thread's CPU clock would not see.
  for (const std::string& name : names) {
    benchmark::RegisterBenchmark(("BM_ServeDirect/" + name).c_str(), BM_ServeDirect, name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const std::string& name : names) {
    benchmark::RegisterBenchmark(("BM_ServeHttp/" + name).c_str(), BM_ServeHttp, name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
