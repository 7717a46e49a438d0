// Drives a loaded scene frame by frame into the host's frame buffer, and
// seeks exactly: frame N rendered alone equals frame N of a render from the
// scene's start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/render/background.h"
#include "host/render/render_host.h"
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

  // Brings every object to the state just before `frame`: the random stream
  // restarted, every effect rewound to the scene's start, and the frames from
  // the start up to frame - 1 simulated. The frame is read during that
  // replay only by an edge-interacting effect refreshing its edge map, which
  // must see the earlier effects' particles over the background: so in a
  // replayed frame the background is filled and the effects before the last
  // one that reads are drawn only when some effect reads that frame, and
  // every other effect is simulated without drawing. `progress` (when given)
  // hears of every replayed frame.
  void SeekTo(int32_t frame, const Progress& progress = nullptr);
  // The same state reached from where the renderer stands: when `frame`
  // is not before the frame after the last one rendered or sought to, only
  // the frames between are replayed (the same replay as SeekTo's, so the
  // state is exactly the one a seek gives); otherwise, or before any seek,
  // this is SeekTo.
  void AdvanceTo(int32_t frame);

  // One frame: background, every shape's Update, then every effect's Update
  // (they draw into the frame), in document order.
  void Render(int32_t frame);

  // Particles alive over all effects.
  int64_t LiveCount() const;
  // Whether effect i (document order among effects) can draw while
  // replaying: a later effect reads edges.
  bool DrawsDuringReplay(std::size_t i) const { return i < drawsInReplay_.size() && drawsInReplay_[i]; }
  // Frames of the last seek in which effects were drawn.
  int64_t ReplayFramesDrawn() const { return replayFramesDrawn_; }

 private:
  // Replays frames from..to-1 from the current state.
  void Replay(int32_t from, int32_t to, const Progress& progress);

  const Scene& scene_;
  RenderHost& host_;
  Background background_;
  std::vector<bool> drawsInReplay_;
  std::vector<bool> readsEdges_;
  bool anyEdges_ = false;
  int64_t replayFramesDrawn_ = 0;
  // The frame the objects' state is just before; none before the first
  // seek or render.
  bool positioned_ = false;
  int32_t next_ = 0;
};

}  // namespace motes::host
