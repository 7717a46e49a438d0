// A folder of checkpoint files for one scene and build (--checkpoints DIR):
// the latest usable one at or before a frame, and the ones due on the way.
// Checkpoints are due every `every` frames counted from the scene's start,
// so renders of any ranges of one scene share them. A file that is
// refused (damaged, another scene, another build) is named in a warning
// and passed over for an earlier one; a due checkpoint is written again
// over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/checkpoint.h"
#include "host/render/checkpoint_file.h"
#include "host/render/checkpoint_identity.h"

namespace motes::host {

class CheckpointFolder {
 public:
  // Frames between two checkpoints on disk unless --checkpoint-every says
  // otherwise. Chosen by measurement (scripts/farm-bench.sh, all-effects at
  // 4K): a checkpoint (2.1 MB: snapshots, checksum, file) costs about 35 ms,
  // half a replayed frame (72 ms); every 50 frames that is 1 % of a scout's
  // pass and 40 MB per 1,000 frames, while a render starting anywhere
  // replays at most 49 frames (under 4 s), a fifth of what rendering 40
  // frames there takes.
  static constexpr int32_t kDefaultEvery = 50;

  CheckpointFolder(std::string folder, CheckpointIdentity identity, int32_t origin, int32_t every);

  // Creates the folder when missing; false with a reason.
  bool Prepare(std::string* error) const;
  const std::string& Folder() const { return folder_; }
  std::string PathOf(int32_t frame) const;
  int32_t Every() const { return every_; }

  // The latest checkpoint at or before `frame` that restores into this
  // scene and build, read into `checkpoint`; false when there is none.
  // Every file refused on the way adds a line to `refusals`.
  bool Latest(int32_t frame, Checkpoint* checkpoint, std::vector<std::string>* refusals) const;
  // Whether `frame` lies on the spacing and its file is missing or not a
  // checkpoint of this scene and build.
  bool Due(int32_t frame) const;
  bool OnSpacing(int32_t frame) const;
  // Writes the checkpoint; false with a message naming the file.
  bool Write(const Checkpoint& checkpoint, std::string* error) const;

 private:
  std::string folder_;
  CheckpointIdentity identity_;
  int32_t origin_;
  int32_t every_;
};

}  // namespace motes::host
