// One `motes render`: loads the scene, seeks to the first frame, renders
// the range into DIR/frame_NNNNN.png, and writes the contact sheet
// DIR/sheet.png and the animated preview DIR/preview.webp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "host/render/decoded_image_cache.h"
#include "host/scene/module_loader.h"

namespace motes::host {

struct RenderOptions {
  std::string scenePath;
  std::string outputFolder;
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  bool hasSeed = false;
  uint32_t seed = 1;
  bool progress = false;  // draw the progress bar on stderr
  bool sheet = true;
  bool preview = true;
  // What the decoded images together may take (--max-image-memory).
  int64_t maxImageMemory = DecodedImageCache::kDefaultBudget;
};

class RenderJob {
 public:
  // Exit statuses.
  static constexpr int kOk = 0;
  static constexpr int kRenderFailure = 1;
  static constexpr int kBadInput = 2;

  RenderJob(const ModuleLoader& module, RenderOptions options, std::FILE* out = stdout,
            std::FILE* err = stderr)
      : module_(module), options_(std::move(options)), out_(out), err_(err) {}

  // Messages go to err, the summary to out; the result is the exit status.
  int Run();

 private:
  void Error(const std::string& text) const;

  const ModuleLoader& module_;
  RenderOptions options_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
