// Seeking a scene to frame N through the reference host (Seeker), with and
// without checkpoints: without, every seek replays the frames from the
// start, so its cost grows with N; with (the store filled by one earlier
// pass through the scene), a seek restores the nearest checkpoint and
// replays fewer than the spacing, so seeks to frame 100 and to frame 99,999
// cost about the same. Each timed seek begins with the objects' position
// forgotten, as after a jump on the timeline; with checkpoints the seeks to
// "N" go to each of the frames N - spacing + 1 .. N in turn (the mean over
// every distance from a checkpoint, the same for every N).
//
// Scenes: fountain (a ParticleEffect, the scene's frames extended to
// 99,999), edges (a SpriteParticleEffect reading edges, so snapshots carry
// the edge map and replays draw) and hd_100k (100,000 sprite particles).
// Also measured: the bytes a snapshot takes per particle, and the
// checkpoint interval's trade (cost of making checkpoints on a pass against
// the mean seek), which chose CheckpointStore::kDefaultInterval.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "bench/built_module.h"
#include "bench/ratio_reporter.h"
#include "effects/particle.h"
#include "effects/sprite_particle.h"
#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "model/record_kind_of.h"

namespace motes::host {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One scene loaded through the module, its renderer and a seeker with or
// without a store of checkpoints at `interval`.
struct SceneRun {
  SceneRun(const std::string& path, int32_t end, int32_t interval, bool checkpoints)
      : scene(bench::BuiltModule(), host), renderer(scene, host), store(0, interval) {
    // The scene as written, its frames running to `end`.
    const std::string text =
        std::regex_replace(ReadText(path), std::regex("end=\"[0-9]+\""), "end=\"" + std::to_string(end) + "\"",
                           std::regex_constants::format_first_only);
    Diagnostic problem;
    ok = scene.LoadText(text, path, &problem) && renderer.Prepare();
    if (!ok) {
      error = problem.Format();
      return;
    }
    seeker = std::make_unique<Seeker>(scene, host, renderer, checkpoints ? &store : nullptr);
  }
  RenderHost host;
  Scene scene;
  Renderer renderer;
  CheckpointStore store;
  std::unique_ptr<Seeker> seeker;
  bool ok = false;
  std::string error;
};

struct SceneFile {
  const char* name;
  std::string path;
  int32_t end;
};

const SceneFile& SceneByName(const std::string& name) {
  static const std::map<std::string, SceneFile> scenes = {
      {"fountain", {"fountain", MOTES_SOURCE_DIR "/examples/fountain.xml", 99999}},
      {"edges", {"edges", MOTES_SOURCE_DIR "/examples/edges.xml", 10000}},
      {"hd_100k", {"hd_100k", MOTES_SOURCE_DIR "/bench/scenes/hd_100k.xml", 1000}},
  };
  return scenes.at(name);
}

// One run per scene and kind, kept across the repetitions: filling a store
// means replaying the whole scene once. main ends them before the module
// is closed.
std::map<std::pair<std::string, bool>, std::unique_ptr<SceneRun>>& Runs() {
  static std::map<std::pair<std::string, bool>, std::unique_ptr<SceneRun>> runs;
  return runs;
}

SceneRun& Run(const std::string& name, bool checkpoints) {
  auto& run = Runs()[{name, checkpoints}];
  if (!run) {
    const SceneFile& file = SceneByName(name);
    run = std::make_unique<SceneRun>(file.path, file.end, CheckpointStore::kDefaultInterval, checkpoints);
    // One pass through every frame makes the checkpoints.
    if (run->ok && checkpoints) run->seeker->SeekTo(file.end);
  }
  return *run;
}

void Seek(benchmark::State& state, const std::string& name, bool checkpoints) {
  const auto frame = static_cast<int32_t>(state.range(0));
  SceneRun& run = Run(name, checkpoints);
  if (!run.ok) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const int64_t replayedBefore = run.seeker->Stats().replayed;
  // With checkpoints the cost depends on how far past the nearest one the
  // frame lies: the seeks go in turn to each of the `spacing` frames up to
  // `frame`, so every distance is met equally often wherever `frame` is.
  const int32_t window = checkpoints ? static_cast<int32_t>(run.store.Spacing()) : 1;
  int32_t offset = 0;
  int32_t target = frame;
  for (auto _ : state) {
    target = frame - offset;
    offset = offset + 1 == window ? 0 : offset + 1;
    run.seeker->Invalidate();
    run.seeker->SeekTo(target);
  }
  if (run.seeker->Position() != target) state.SkipWithError("the seek did not reach its frame");
  state.counters["frames_replayed"] =
      static_cast<double>(run.seeker->Stats().replayed - replayedBefore) / static_cast<double>(state.iterations());
  state.counters["live"] = static_cast<double>(run.renderer.LiveCount());
  if (checkpoints) {
    state.counters["checkpoints"] = static_cast<double>(run.store.Count());
    state.counters["store_MB"] = static_cast<double>(run.store.Bytes()) / (1 << 20);
    state.counters["spacing"] = static_cast<double>(run.store.Spacing());
  }
}

void BM_SeekFountain(benchmark::State& state) { Seek(state, "fountain", state.range(1) != 0); }
void BM_SeekEdges(benchmark::State& state) { Seek(state, "edges", state.range(1) != 0); }
void BM_SeekHd100k(benchmark::State& state) { Seek(state, "hd_100k", state.range(1) != 0); }

// The full replay to frame 99,999 takes seconds: once is enough.
BENCHMARK(BM_SeekFountain)->Args({100, 0})->Args({10000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekFountain)->Args({99999, 0})->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekFountain)
    ->ComputeStatistics("min", bench::MinOf)
    ->Args({100, 1})
    ->Args({10000, 1})
    ->Args({99999, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekEdges)->Args({100, 0})->Args({10000, 0})->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekEdges)
    ->ComputeStatistics("min", bench::MinOf)
    ->Args({100, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekHd100k)->Args({100, 0})->Args({1000, 0})->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekHd100k)
    ->ComputeStatistics("min", bench::MinOf)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// Snapshot size per particle: the whole snapshot of each effect of a scene
// over its live particles, beside the record's own run state.
void BM_SnapshotSize(benchmark::State& state, const std::string& name, int32_t frame) {
  SceneRun& run = Run(name, true);
  if (!run.ok) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  run.seeker->Invalidate();
  run.seeker->SeekTo(frame);
  EffectObject* effect = run.scene.Effects().front();
  const int32_t size = effect->SaveState(nullptr, 0);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
  for (auto _ : state) {
    if (effect->SaveState(buffer.data(), size) != size) state.SkipWithError("snapshot not written");
    benchmark::DoNotOptimize(buffer.data());
  }
  const int32_t live = effect->GetLiveCount();
  state.counters["live"] = live;
  state.counters["snapshot_KB"] = size / 1024.0;
  state.counters["bytes_per_particle"] = live > 0 ? static_cast<double>(size) / live : 0.0;
  state.counters["ns_per_particle"] = benchmark::Counter(static_cast<double>(state.iterations()) * live,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_SnapshotSize, fountain, std::string("fountain"), 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SnapshotSize, edges, std::string("edges"), 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SnapshotSize, hd_100k, std::string("hd_100k"), 500)->Unit(benchmark::kMicrosecond);

// The interval's trade on a scene: a pass over `frames` frames making
// checkpoints every K frames against the same pass without (the overhead
// a render pays), and the mean of seeks to frames spread over the pass.
void BM_Interval(benchmark::State& state, const std::string& name, int32_t frames) {
  const auto interval = static_cast<int32_t>(state.range(0));
  const SceneFile& file = SceneByName(name);
  double passWith = 1e300, passWithout = 1e300, seeks = 0;
  int64_t seekCount = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SceneRun plain(file.path, file.end, interval, false);
    SceneRun kept(file.path, file.end, interval, true);
    if (!plain.ok || !kept.ok) {
      state.SkipWithError("scene not loaded");
      break;
    }
    // The fastest of three passes each way (the machine is shared); every
    // pass begins at the start, the kept one with an empty store.
    for (int pass = 0; pass < 3; ++pass) {
      plain.seeker->Invalidate();
      kept.seeker->Invalidate();
      kept.store.Clear();
      auto t0 = std::chrono::steady_clock::now();
      plain.seeker->SeekTo(frames);
      auto t1 = std::chrono::steady_clock::now();
      kept.seeker->SeekTo(frames);
      auto t2 = std::chrono::steady_clock::now();
      passWithout = std::min(passWithout, std::chrono::duration<double>(t1 - t0).count());
      passWith = std::min(passWith, std::chrono::duration<double>(t2 - t1).count());
    }
    bytes = kept.store.Bytes();
    state.ResumeTiming();
    // Seeks to frames spread over the pass (a fixed pseudo-random draw, the
    // same for every interval), each from nowhere.
    uint32_t draw = 12345;
    for (int32_t k = 0; k < 64; ++k) {
      draw = draw * 1664525u + 1013904223u;
      const auto target = static_cast<int32_t>((draw >> 8) % static_cast<uint32_t>(frames));
      kept.seeker->Invalidate();
      auto s0 = std::chrono::steady_clock::now();
      kept.seeker->SeekTo(target);
      seeks += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
      ++seekCount;
    }
  }
  state.counters["pass_overhead_pct"] = passWithout < 1e300 ? 100.0 * (passWith - passWithout) / passWithout : 0;
  state.counters["mean_seek_ms"] = seekCount > 0 ? 1000.0 * seeks / static_cast<double>(seekCount) : 0;
  state.counters["store_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK_CAPTURE(BM_Interval, fountain, std::string("fountain"), 4000)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(25)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Interval, hd_100k, std::string("hd_100k"), 200)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(25)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace motes::host

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The module first, so that it is closed only after every object made
  // from it is gone.
  motes::bench::BuiltModule();
  motes::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  motes::host::Runs().clear();
  // A benchmark's fastest time by its name without the run settings
  // (iterations, repeats) that some carry.
  auto at = [&](const std::string& name) {
    for (const auto& [run, time] : reporter.Times()) {
      if (run.compare(0, name.size(), name) == 0 && (run.size() == name.size() || run[name.size()] == '/')) {
        return time;
      }
    }
    return 0.0;
  };
  std::printf("record run state: Particle %zu bytes, SpriteParticle %zu bytes\n",
              motes::RecordKindOf<motes::Particle>().stateSize, motes::RecordKindOf<motes::SpriteParticle>().stateSize);
  for (const char* scene : {"Fountain", "Edges", "Hd100k"}) {
    const std::string base = std::string("BM_Seek") + scene + "/";
    const std::string far = std::string(scene) == "Fountain" ? "99999"
                            : std::string(scene) == "Edges"  ? "10000"
                                                             : "1000";
    const double near0 = at(base + "100/0"), far0 = at(base + far + "/0");
    const double near1 = at(base + "100/1"), far1 = at(base + far + "/1");
    const double mid1 = at(base + "10000/1");
    if (near1 <= 0 || far1 <= 0) continue;
    std::printf("summary %s: seek to %s / seek to 100 with checkpoints %.2fx", scene, far.c_str(), far1 / near1);
    if (mid1 > 0 && far != "10000") std::printf(", 10000 / 100 %.2fx", mid1 / near1);
    if (far0 > 0) std::printf("; to %s without / with checkpoints %.0fx", far.c_str(), far0 / far1);
    if (near0 > 0) std::printf("; to 100 without / with %.2fx", near0 / near1);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
