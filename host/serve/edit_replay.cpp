#include "host/serve/edit_replay.h"

#include <new>
#include <utility>

namespace motes::host {
namespace {

bool Capture(EffectObject& effect, Checkpoint::Snapshot* snapshot) {
  const int32_t size = effect.SaveState(nullptr, 0);
  if (size <= 0) return false;
  snapshot->bytes.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
  if (snapshot->bytes == nullptr) return false;
  snapshot->size = static_cast<std::size_t>(size);
  return effect.SaveState(snapshot->bytes.get(), size) == size;
}

}  // namespace

bool EditReplay::Refresh(const Scene& scene, RenderHost& host, const Renderer& renderer, CheckpointStore& store,
                         StreamLog& log, const std::vector<std::size_t>& changed, int32_t upTo,
                         const Renderer::Progress& progress) {
  const std::vector<EffectObject*>& effects = scene.Effects();
  // Nothing to keep when every effect changed: the next frame replays
  // them all from the start, as cheaply as this would.
  if (renderer.ReadsEdges() || changed.empty() || changed.size() == effects.size()) return false;
  for (const std::size_t j : changed) {
    if (j >= effects.size()) return false;
  }
  const int32_t start = scene.Settings().start;
  // One turn of effect j in the stream: run from where the log says it
  // began; true when it ended where the log says the next one began.
  auto turn = [&](int32_t frame, std::size_t j, auto run) {
    const SeededRandom* before = log.At(frame, j);
    const SeededRandom* after = log.At(frame, j + 1);
    if (before == nullptr || after == nullptr) return false;
    host.SetRandomStream(*before);
    run();
    return host.RandomStream() == *after;
  };
  bool agrees = true;
  for (const std::size_t j : changed) {
    agrees = agrees && turn(start - 1, j, [&] { effects[j]->Rewind(start); });
  }
  if (!agrees) return false;
  // Further than the page has asked would cost what nobody waits for.
  store.RemoveAfter(upTo);
  const std::vector<int32_t> frames = store.Frames();
  std::size_t next = 0;
  for (int32_t f = start; next < frames.size(); ++f) {
    if (frames[next] == f) {
      for (const std::size_t j : changed) {
        Checkpoint::Snapshot snapshot;
        if (!Capture(*effects[j], &snapshot) || !store.Replace(f, j, std::move(snapshot))) {
          store.RemoveAfter(f - 1);
          return true;
        }
      }
      ++next;
      if (next == frames.size()) break;
    }
    if (progress) progress(int64_t{f} - start + 1, int64_t{frames.back()} - start);
    for (EmitterShape* s : scene.Shapes()) s->Update(f);
    for (const std::size_t j : changed) {
      agrees = agrees && turn(f, j, [&] { effects[j]->Simulate(f); });
    }
    if (!agrees) {
      // From this frame on the others drew other numbers too.
      store.RemoveAfter(f);
      log.DropFrom(f);
      return true;
    }
  }
  return true;
}

}  // namespace motes::host
