#include "effects/image_sequence.h"

#include <algorithm>
#include <cstring>

#include "effects/effect_constants.h"
#include "platform/platform.h"

namespace motes {

ImageSequence::ImageSequence(HostServices* host) : host_(host) {}

ImageSequence::~ImageSequence() { ReleaseFrames(); }

ImageSequence::ImageSequence(const ImageSequence& other) : host_(other.host_), path_(other.path_) {
  // The source's frames go back with the source; a copy that shows frames
  // loads its own.
  if (!other.frames_.empty()) Load(other.path_.c_str());
}

void ImageSequence::ReleaseFrames() {
  if (host_ != nullptr) {
    for (Bitmap* frame : frames_) host_->ReleaseImageWide(frame);
  }
  frames_.clear();
}

int32_t ImageSequence::Load(const char* path) {
  if (path == nullptr || path[0] == 0 || host_ == nullptr) return 0;
  if (std::strcmp(path, effect_constants::kNoSequenceText) == 0) return 0;
  // `path` may be our own stored text (Reload, copies).
  const std::string requested = path;
  path_ = requested;

  // snow_0001.png searches <media folder>snow_*.png: the base name runs up to
  // and including the first underscore.
  const WideString widePath = AnsiToWide(requested);
  const std::size_t underscore = widePath.find(static_cast<WideChar>('_'));
  const WideString baseName = underscore == WideString::npos ? WideString() : widePath.substr(0, underscore + 1);
  const WideString extension = SplitPath(widePath).extension;
  const WideChar* folder = host_->GetMediaFolder();
  WideString pattern = folder ? folder : WideString();
  pattern += baseName;
  pattern += static_cast<WideChar>('*');
  pattern += extension;

  std::vector<WideString> names = FindFiles(pattern);
  if (names.empty()) return 0;
  // Numbered names sort into playing order by their character codes.
  std::sort(names.begin(), names.end());

  // Room for every frame before the first load, so that no image taken
  // from the host can be dropped on the way into the list.
  std::vector<Bitmap*> loaded;
  loaded.reserve(names.size());
  ReleaseFrames();
  for (const WideString& name : names) {
    if (Bitmap* frame = host_->LoadImageWide(name.c_str())) loaded.push_back(frame);
  }
  frames_.swap(loaded);
  return 1;
}

void ImageSequence::Reload() {
  if (frames_.empty()) return;
  const std::string path = path_;
  Load(path.c_str());
}

Bitmap* ImageSequence::FrameForAge(int32_t age, int32_t cycle) const {
  if (frames_.empty() || cycle <= 0) return nullptr;
  const int64_t count = static_cast<int64_t>(frames_.size());
  // A cycle shorter than the sequence shows one frame per step.
  int64_t perFrame = cycle / count;
  if (perFrame < 1) perFrame = 1;
  int64_t index = (static_cast<int64_t>(age) / perFrame) % count;
  if (index < 0) index += count;
  return frames_[static_cast<std::size_t>(index)];
}

}  // namespace motes
