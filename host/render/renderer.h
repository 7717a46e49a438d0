// Drives a loaded scene frame by frame into the host's frame buffer, and
// seeks exactly: frame N rendered alone equals frame N of a render from the
// scene's start.
#pragma once

#include <cstdint>
#include <vector>

#include "host/render/background.h"
#include "host/render/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class Renderer {
 public:
  Renderer(const Scene& scene, RenderHost& host) : scene_(scene), host_(host) {}

  // Builds the background picture and reads which effects interact with
  // edges. False when the frame cannot be made.
  bool Prepare();

  // Brings every object to the state just before `frame`: Restart, then
  // Replay of the frames from the start up to frame - 1 (a Seeker does the
  // same from the nearest checkpoint).
  void SeekTo(int32_t frame);
  // Every object back to the state before the scene's start: the random
  // stream restarted and every effect rewound (with its preroll).
  void Restart();
  // Frame `frame` simulated: shapes and effects updated without writing the
  // picture. An effect draws only when a later effect in document order
  // reads edges, because that effect's edge map sees the earlier effects'
  // particles in the frame; the background is filled for the same reason
  // whenever any effect reads edges.
  void Replay(int32_t frame);

  // One frame: background, every shape's Update, then every effect's Update
  // (they draw into the frame), in document order.
  void Render(int32_t frame);

  // Particles alive over all effects.
  int64_t LiveCount() const;
  // Whether effect i (document order among effects) draws while replaying.
  bool DrawsDuringReplay(std::size_t i) const { return i < drawsInReplay_.size() && drawsInReplay_[i]; }

 private:
  const Scene& scene_;
  RenderHost& host_;
  Background background_;
  std::vector<bool> drawsInReplay_;
  bool anyEdges_ = false;
};

}  // namespace motes::host
