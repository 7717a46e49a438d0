// Scene loading per object: `Scene::LoadText` of scenes of 1k to 40k objects
// (pairs of a PointShape and a ParticleEffect emitting from it, as `motes
// new` writes them, with a colour track), through the real module. Every
// object is created, loaded and linked and its line recorded, so the time
// per object should stay flat as the scene grows. The peer is parsing the
// same text alone with pugixml (the floor: what any loader pays to read the
// document); `x_parse` is the load's time over the parse's, measured in the
// same run.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

std::string SceneText(int64_t objects) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<scene width=\"720\" height=\"480\" frameRate=\"25\" end=\"99\" seed=\"1\">\n";
  for (int64_t i = 0; i < objects / 2; ++i) {
    const std::string n = std::to_string(i);
    text += "  <object type=\"PointShape\" name=\"p" + n +
            "\">\n"
            "    <shapeBase positionX=\"0.5\" positionY=\"0.3\" emissionAngle=\"180\" spreadAngle=\"30\" />\n"
            "    <shapeElement ordered=\"0\" count=\"10\" />\n"
            "  </object>\n"
            "  <object type=\"ParticleEffect\" name=\"e" +
            n + "\" shape=\"p" + n +
            "\">\n"
            "    <effectBase lifetime=\"100\" lifetimeVariation=\"25\" limit=\"1000\" particleTag=\"0\" "
            "particlesPerEmission=\"1\" framesBetweenEmissions=\"1\" preroll=\"0\" />\n"
            "    <effectElement size=\"30\" sizeVariation=\"50\" speed=\"25\" speedVariation=\"25\" gravity=\"0\" />\n"
            "    <colorOverLife>\n"
            "      <key t=\"0\" r=\"255\" g=\"255\" b=\"255\" a=\"255\" />\n"
            "      <key t=\"1\" r=\"255\" g=\"80\" b=\"0\" a=\"0\" />\n"
            "    </colorOverLife>\n"
            "  </object>\n";
  }
  return text + "</scene>\n";
}

// Two lines open the document; each pair takes kPairLines, the effect
// starting 4 lines into its pair.
constexpr int64_t kPairLines = 12;
constexpr int kLastEffectLine(int64_t objects) { return static_cast<int>(2 + kPairLines * (objects / 2 - 1) + 5); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_SceneLoad(benchmark::State& state) {
  static ModuleLoader module;
  static const bool opened = module.Open(MOTES_BUILD_DIR "/libmotes.so");
  if (!opened) {
    state.SkipWithError(("cannot open the module: " + module.Error()).c_str());
    return;
  }
  const int64_t objects = state.range(0);
  const std::string text = SceneText(objects);

  // The peer, at its best: pugixml's default parse of the same bytes.
  double parse = 1e30;
  for (int i = 0; i < 3; ++i) {
    pugi::xml_document document;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = document.load_buffer(text.data(), text.size());
    parse = std::min(parse, Seconds(start));
    if (!ok) {
      state.SkipWithError("the peer cannot parse the scene");
      return;
    }
  }

  double total = 0;
  for (auto _ : state) {
    RenderHost host;
    Scene scene(module, host);
    Diagnostic problem;
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = scene.LoadText(text, "bench.xml", &problem);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
    // The work was done: every object made, and the last one's line found.
    if (!loaded || static_cast<int64_t>(scene.Objects().size()) != objects ||
        scene.Objects().back().line != kLastEffectLine(objects)) {
      state.SkipWithError(("the scene did not load whole: " + problem.Format()).c_str());
      return;
    }
  }
  const double perLoad = total / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["us_per_object"] = perLoad / static_cast<double>(objects) * 1e6;
  state.counters["x_parse"] = perLoad / parse;
}

BENCHMARK(BM_SceneLoad)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace motes::host

BENCHMARK_MAIN();
