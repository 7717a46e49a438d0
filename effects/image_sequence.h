// The image sequence of a SpriteParticleEffect: numbered files that share a
// base name, found in the host's media folder, loaded in name order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/bitmap.h"
#include "motes/host_services.h"

namespace motes {

class ImageSequence {
 public:
  explicit ImageSequence(HostServices* host);
  // Gives back every frame.
  ~ImageSequence();
  // A copy for a clone: the same path, and frames of its own loaded again
  // from the path.
  ImageSequence(const ImageSequence& other);
  ImageSequence& operator=(const ImageSequence&) = delete;

  // 1 when a sequence was found and loaded; 0 for a null, empty or
  // no-sequence path, or when nothing matches (the old frames stay).
  int32_t Load(const char* path);
  // Loads the stored path again when there are frames (after a frame-size
  // change); a sequence that never loaded stays empty.
  void Reload();

  const std::string& Path() const { return path_; }
  const std::vector<Bitmap*>& Frames() const { return frames_; }
  // The frame shown at a particle's age for a cycle of `cycle` steps, or
  // null when there are no frames or cycle <= 0.
  Bitmap* FrameForAge(int32_t age, int32_t cycle) const;

 private:
  void ReleaseFrames();

  HostServices* host_;
  std::string path_;
  std::vector<Bitmap*> frames_;
};

}  // namespace motes
