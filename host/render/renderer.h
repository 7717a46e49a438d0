// Drives a loaded scene frame by frame into the host's frame buffer, and
// seeks exactly: frame N rendered alone equals frame N of a render from the
// scene's start.
#pragma once

#include <cstdint>
#include <string>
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

  // Brings every object to the state just before `frame`: the random stream
  // restarted, every effect rewound to the scene's start, and the frames from
  // the start up to frame - 1 simulated. During that replay an effect draws
  // only when a later effect in document order reads edges, because that
  // effect's edge map sees the earlier effects' particles in the frame; the
  // background is filled for the same reason whenever any effect reads edges.
  void SeekTo(int32_t frame);

  // One frame: background, every shape's Update, then every effect's Update
  // (they draw into the frame), in document order. Effects that had to
  // leave sprites out of the frame (their per-frame drawing bound) are
  // noted for CutWarnings.
  void Render(int32_t frame);

  // One line per effect that left sprites out of a rendered frame, naming
  // the scene file and the effect, how many frames were cut, the first, and
  // the most sprites left out of one frame; empty when every sprite of
  // every frame was drawn.
  std::vector<std::string> CutWarnings(const std::string& scenePath) const;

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
  // Per effect (document order): frames rendered with sprites left out.
  struct Cut {
    int32_t frames = 0;
    int32_t firstFrame = 0;
    int32_t mostSkipped = 0;
  };
  std::vector<Cut> cuts_;
};

}  // namespace motes::host
