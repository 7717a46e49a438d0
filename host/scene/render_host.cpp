#include "host/scene/render_host.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <numeric>
#include <unistd.h>

namespace motes::host {
namespace {

int32_t DetectSimdLevel() {
  // Asked once per process: the hosts of a render's workers are made on
  // several threads, and the processor does not change.
  static const int32_t level = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) return 3;
    if (__builtin_cpu_supports("sse2")) return 2;
#endif
    return 0;
  }();
  return level;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "./";
  std::string folder(buffer);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Narrow names from the objects are in the ANSI code page.
std::string AnsiToUtf8(const char* name) { return WideToUtf8(AnsiToWide(std::string_view(name))); }

}  // namespace

RenderHost::RenderHost() : simdLevel_(DetectSimdLevel()) {
  SetFrameSize(720, 480);
  SetMediaFolder(CurrentFolder());
}

RenderHost::RenderHost(DecodedImageCache& shared) : RenderHost() { images_ = &shared; }

RenderHost::~RenderHost() {
  for (auto& [image, handed] : live_) delete image;
}

bool RenderHost::SetFrameSize(int32_t width, int32_t height) { return frame_.Create(width, height); }

void RenderHost::SetMediaFolder(const std::string& folder) {
  mediaFolderUtf8_ = folder;
  if (mediaFolderUtf8_.empty() || mediaFolderUtf8_.back() != '/') mediaFolderUtf8_ += '/';
  mediaFolder_ = Utf8ToWide(mediaFolderUtf8_);
}

std::string RenderHost::Resolve(const std::string& utf8Name) const {
  std::string name = utf8Name;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // Objects may already have put the media folder in front (ListFullPaths
  // style); a name that starts with '/' is used as it is.
  if (!name.empty() && name.front() == '/') return name;
  return mediaFolderUtf8_ + name;
}

void RenderHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  if (frame_.GetBits() == nullptr) return;
  if (bits) *bits = frame_.GetBits();
  if (width) *width = frame_.GetWidth();
  if (height) *height = frame_.GetHeight();
  if (stride) *stride = frame_.GetStride();
}

void RenderHost::GetFrameSize(int32_t* width, int32_t* height) {
  if (frame_.GetBits() == nullptr) return;
  if (width) *width = frame_.GetWidth();
  if (height) *height = frame_.GetHeight();
}

void RenderHost::SetPixelAspect(double aspect) { pixelAspect_ = std::isfinite(aspect) && aspect > 0.0 ? aspect : 1.0; }

void RenderHost::GetPixelAspect(int32_t* a, int32_t* b) {
  // The aspect as a reduced fraction over 10000 (objects only compare it).
  constexpr int32_t kDenominator = 10000;
  const double scaled = std::round(std::clamp(pixelAspect_, 1e-4, 1e4) * kDenominator);
  const auto numerator = static_cast<int32_t>(scaled);
  const int32_t common = std::gcd(numerator, kDenominator);
  if (a) *a = numerator / common;
  if (b) *b = kDenominator / common;
}

void RenderHost::SetModified(int32_t modified) {
  if (modified != 0) ++modifiedCount_;
}

float RenderHost::GetScaleFactor(int32_t index) {
  // Objects measure x in frame widths and y in frame heights. Index 1 turns
  // a sprite's image aspect into frame units (height = image aspect × size ×
  // this), index 2 a direction's vertical component, so both need the frame's
  // width ÷ height, and the pixel aspect on top for pixels that are not
  // shown square: then a square image stays square and a circle round on
  // screen. Index 0 scales sprites as a whole, which this host does not.
  if (index != 1 && index != 2) return 1.0f;
  const int32_t width = frame_.GetWidth(), height = frame_.GetHeight();
  if (width <= 0 || height <= 0) return 1.0f;
  return static_cast<float>(static_cast<double>(width) / height * pixelAspect_);
}

bool RenderHost::ReadImage(const std::string& utf8Name, Bitmap* image, std::string* path, std::string* reason) {
  image->Create(0, 0);
  *path = Resolve(utf8Name);
  if (utf8Name.empty()) {
    *reason = "no file name given";
    return false;
  }
  DecodedImageCache::Image* decoded = images_->File(*path, reason);
  if (decoded == nullptr) return false;
  // Read for the whole render, so it stays in the cache.
  images_->Pin(decoded);
  Attach(image, *decoded);
  return true;
}

void RenderHost::Attach(Bitmap* image, const DecodedImageCache::Image& decoded) {
  // Read-only pixels: a writer faults (DecodedImageCache).
  image->Attach(const_cast<uint8_t*>(decoded.bits), decoded.width, decoded.height, decoded.stride);
}

Bitmap* RenderHost::LoadFile(const std::string& utf8Name, Family family) {
  const std::string path = Resolve(utf8Name);
  std::string reason;
  DecodedImageCache::Image* decoded = nullptr;
  if (utf8Name.empty()) {
    reason = "no file name given";
  } else {
    decoded = images_->File(path, &reason);
  }
  if (decoded == nullptr) {
    failedLoads_.push_back({utf8Name, path, reason});
    return nullptr;
  }
  return Hand(decoded, family);
}

Bitmap* RenderHost::Hand(DecodedImageCache::Image* decoded, Family family) {
  auto* image = new (std::nothrow) Bitmap();
  if (image == nullptr) {
    images_->Drop(decoded);
    return nullptr;
  }
  Attach(image, *decoded);
  live_.emplace(image, Handed{family, decoded});
  ++handedOut_;
  return image;
}

Bitmap* RenderHost::LoadImageResource(const char* name, int32_t id) {
  std::string reason;
  DecodedImageCache::Image* drawn = images_->Resource(name, id, &reason);
  if (drawn == nullptr) {
    failedLoads_.push_back({name ? name : "", "", reason});
    return nullptr;
  }
  return Hand(drawn, Family::kWide);
}

Bitmap* RenderHost::LoadImageNarrow(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  return LoadFile(AnsiToUtf8(fileName), Family::kWide);
}

Bitmap* RenderHost::LoadImageWide(const WideChar* fileName) {
  if (fileName == nullptr) return nullptr;
  return LoadFile(WideToUtf8(WideStringView(fileName)), Family::kWide);
}

Bitmap* RenderHost::LoadImage(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  return LoadFile(AnsiToUtf8(fileName), Family::kPlain);
}

void RenderHost::ReleaseImageWide(Bitmap* image) { Release(image, Family::kWide); }

void RenderHost::ReleaseImage(Bitmap* image) { Release(image, Family::kPlain); }

void RenderHost::Release(Bitmap* image, Family family) {
  if (image == nullptr) return;
  auto it = live_.find(image);
  // An image we never handed out, one given back twice, or one given back
  // through the other family's release: refuse it (deleting it could
  // corrupt memory) and let the balance report the fault.
  if (it == live_.end() || it->second.family != family) {
    ++foreignReleases_;
    return;
  }
  images_->Drop(it->second.decoded);
  live_.erase(it);
  ++givenBack_;
  delete image;
}

bool RenderHost::CheckBalance(std::string* message) const {
  if (live_.empty() && foreignReleases_ == 0) return true;
  *message = "image balance: " + std::to_string(handedOut_) + " images handed out, " + std::to_string(givenBack_) +
             " given back";
  if (!live_.empty()) *message += ", " + std::to_string(live_.size()) + " never given back";
  if (foreignReleases_ != 0) {
    *message += ", " + std::to_string(foreignReleases_) +
                " releases of images not handed out (or given back twice, or through the wrong release)";
  }
  return false;
}

}  // namespace motes::host
