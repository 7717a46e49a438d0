// After an edit of some effects (or of the shape they are born from): the
// checkpoints brought up to date by re-simulating only those effects, when
// that is exact. Every effect draws from the one random stream in document
// order; while the edited effects draw as many numbers in every turn as
// they did (the StreamLog says where the stream stood), every other
// effect's state in every checkpoint still holds and only the edited
// ones' snapshots are replaced. From the first turn where they do not, the
// checkpoints are dropped. A scene in which an effect reads edges is never
// re-simulated in part: what such an effect reads is drawn by the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/render/stream_log.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class EditReplay {
 public:
  // `changed` holds effect indices (document order); checkpoints after
  // `upTo` (the frame the page shows) are dropped rather than brought up to
  // date. False, changing nothing, when the re-simulation cannot be exact
  // (the caller then drops every checkpoint). The objects' positions are
  // unknown afterwards (Seeker::Invalidate). `progress` hears of every
  // frame re-simulated, of how many.
  static bool Refresh(const Scene& scene, RenderHost& host, const Renderer& renderer, CheckpointStore& store,
                      StreamLog& log, const std::vector<std::size_t>& changed, int32_t upTo,
                      const Renderer::Progress& progress = nullptr);
};

}  // namespace motes::host
