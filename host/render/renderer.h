// Drives a loaded scene frame by frame into the host's frame buffer, and
// seeks exactly: frame N rendered alone equals frame N of a render from the
// scene's start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/render/background.h"
#include "host/render/stream_log.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class Renderer {
 public:
  // Frames replayed so far, of how many.
  using Progress = std::function<void(int64_t done, int64_t total)>;

  Renderer(const Scene& scene, RenderHost& host) : scene_(scene), host_(host) {}

  // Builds the background picture and reads which effects interact with
  // edges. False when the frame cannot be made.
  bool Prepare();

  // Brings every object to the state just before `frame`: Restart, then
  // Replay of the frames from the start up to frame - 1 (a Seeker does the
  // same from the nearest checkpoint). `progress` (when given) hears of
  // every replayed frame.
  void SeekTo(int32_t frame, const Progress& progress = nullptr);
  // Every object back to the state before the scene's start: the random
  // stream restarted and every effect rewound (with its preroll), in
  // document order. An edge-interacting effect's preroll reads its edges
  // from the frame as it is when it rewinds, so the frame then holds the
  // picture under it on the first frame: the background, and the effects
  // before it drawn as the first frame draws them (FirstFrameUnder).
  void Restart();
  // Frame `frame` simulated as a seek does. The frame is read then only by
  // an edge-interacting effect refreshing its edge map, which must see the
  // earlier effects' particles over the background: so the background is
  // filled and the effects before the last one that reads are drawn only
  // when some effect reads that frame, and every other effect is simulated
  // without drawing.
  void Replay(int32_t frame);

  // One frame: background, every shape's Update, then every effect's Update
  // (they draw into the frame), in document order. Effects that had to
  // leave sprites out of the frame (their per-frame drawing bound) are
  // noted for CutWarnings. With `changed` (one entry per effect), every
  // effect whose entry is false is watched: its entry turns true when its
  // update changes a pixel of the frame.
  void Render(int32_t frame, std::vector<bool>* changed = nullptr);

  // One line per effect that left sprites out of a rendered frame, naming
  // the scene file and the effect, how many frames were cut, the first, and
  // the most sprites left out of one frame; one per effect whose preroll
  // its work bound ended early (frames run of frames asked); one per effect
  // that had to refuse births in rendered frames (its particles' side
  // storage full); empty when none of these happened.
  std::vector<std::string> CutWarnings(const std::string& scenePath) const;
  // Counts the frames another renderer of a copy of the same scene cut as
  // this one's (a render's workers each render some of the frames).
  void AddCuts(const Renderer& other);

  // Every turn of the effects in the random stream, from now on, into
  // `log` (which must outlive the renderer; null stops).
  void KeepStreamLog(StreamLog* log);
  // Whether some effect reads edges from the frame (so the effects before
  // it are drawn while replaying, and what it reads depends on them).
  bool ReadsEdges() const { return anyEdges_; }

  // Particles alive over all effects.
  int64_t LiveCount() const;
  // Whether effect i (document order among effects) can draw while
  // replaying: a later effect reads edges.
  bool DrawsDuringReplay(std::size_t i) const { return i < drawsInReplay_.size() && drawsInReplay_[i]; }
  // Frames replayed since the last Restart in which effects were drawn.
  int64_t ReplayFramesDrawn() const { return replayFramesDrawn_; }

 private:
  // Paints into the frame the first frame's picture under effect i (the
  // background, then effects 0 .. i - 1 each run for the first frame from
  // a snapshot of its rewound state and put back, the random stream with
  // them), so that nothing but the frame changes. An effect whose snapshot
  // cannot be taken is left out of the picture.
  void FirstFrameUnder(std::size_t i);

  const Scene& scene_;
  RenderHost& host_;
  Background background_;
  std::vector<bool> drawsInReplay_;
  std::vector<bool> readsEdges_;
  // The preroll each effect asks for (kPreroll), frames.
  std::vector<int32_t> prerolls_;
  bool anyEdges_ = false;
  int64_t replayFramesDrawn_ = 0;
  StreamLog* log_ = nullptr;
  // Per effect (document order): frames rendered with sprites left out,
  // and with births refused.
  struct Cut {
    int32_t frames = 0;
    int32_t firstFrame = 0;
    int32_t mostSkipped = 0;
    void Add(int32_t frame, int32_t count);
    void Add(const Cut& other);
  };
  std::vector<Cut> cuts_;
  std::vector<Cut> refusals_;
  // Per effect: the preroll frames the last Restart ran (-1 before one).
  std::vector<int32_t> prerollsRun_;
  // The frame before a watched effect's update.
  std::vector<uint8_t> before_;
};

}  // namespace motes::host
