// One checkpoint on disk: everything a restore needs (each effect's
// snapshot, which holds its particles, schedule and edge map, and the
// host's random stream), the frame it stands before, and the identity of
// the scene and build that made it. Written through an OutputFile (a
// temporary renamed over the name), so a reader sees the whole file or
// none; read back only when its length, layout and checksum hold and its
// identity matches, so a damaged, truncated or foreign file is refused
// with the reason, never trusted.
//
// Layout (integers little-endian):
//   "MOTESCKP", u32 format, u32 effect count E,
//   16 bytes scene digest, 16 bytes build digest (high half first),
//   i32 frame, u32 random seed, u64 random position,
//   E x u64 snapshot sizes, the snapshots in document order,
//   16 bytes XXH3-128 of every byte before it.
#pragma once

#include <cstdint>
#include <string>

#include "host/render/checkpoint.h"
#include "host/render/checkpoint_identity.h"

namespace motes::host {

class CheckpointFile {
 public:
  static constexpr uint32_t kFormat = 1;
  // More effects than any scene loads, and larger snapshots than an effect
  // at the particle cap writes: a header past them is damaged.
  static constexpr uint32_t kMaxEffects = 1u << 16;
  static constexpr uint64_t kMaxSnapshotBytes = (uint64_t{1} << 31) - 1;

  enum class Verdict {
    kRestorable,
    kMissing,     // no file of that name
    kDamaged,     // not a whole checkpoint file (cut short, changed, or not one at all)
    kOtherScene,  // a whole checkpoint of another scene (or the scene edited since)
    kOtherBuild,  // a whole checkpoint of this scene from another build
  };

  // "checkpoint_00120.motes": the state just before frame 120.
  static std::string Name(int32_t frame);
  // Whether a file name is a checkpoint's; its frame out.
  static bool Match(const std::string& name, int32_t* frame);

  // Writes the checkpoint atomically; false with a reason.
  static bool Write(const std::string& path, const Checkpoint& checkpoint, const CheckpointIdentity& identity,
                    std::string* error);
  // Reads a checkpoint made for `identity`. Anything but kRestorable leaves
  // `checkpoint` unspecified and says why in `why` (a sentence without the
  // path).
  static Verdict Read(const std::string& path, const CheckpointIdentity& identity, Checkpoint* checkpoint,
                      std::string* why);
  // Whether the file looks like a checkpoint of `identity` by its header
  // and length alone (the snapshots not read): enough to leave a file in
  // place rather than write it again, not to restore it.
  static bool Matches(const std::string& path, const CheckpointIdentity& identity);
};

}  // namespace motes::host
