// One `motes scout`: the cheapest single pass through a scene's frames that
// writes the checkpoints a farm's chunks start from. It simulates, drawing
// only where an edge-interacting effect reads the picture (the layers below
// it), encodes nothing, and writes a checkpoint every --checkpoint-every
// frames and at the first frame of its range. Checkpoints already in the
// folder for this scene and build are kept, and the pass begins at the
// latest one before the first that is missing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "host/render/checkpoint_folder.h"
#include "host/scene/decoded_image_cache.h"
#include "host/scene/module_loader.h"

namespace motes::host {

struct ScoutOptions {
  std::string scenePath;
  std::string checkpoints;
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  bool hasSeed = false;
  uint32_t seed = 1;
  int32_t every = CheckpointFolder::kDefaultEvery;
  int64_t maxImageMemory = DecodedImageCache::kDefaultBudget;
};

class ScoutJob {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kBadInput = 2;

  ScoutJob(const ModuleLoader& module, ScoutOptions options, std::FILE* out = stdout, std::FILE* err = stderr)
      : module_(module), options_(std::move(options)), out_(out), err_(err) {}

  // Messages go to err, the summary to out; the result is the exit status.
  int Run();

 private:
  void Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

  const ModuleLoader& module_;
  ScoutOptions options_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
