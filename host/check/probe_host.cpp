/*
 * Answers a module's host calls from a fixed 64 by 48 frame and small made-up images. The load
 * calls all go through Hand, which records each image in live_, and both release calls go through
 * Give, which takes it out again. The host owns whatever is still in live_.
 */
#include "host/check/probe_host.h"

#include <cstring>
#include <new>

namespace motes::host {

ProbeHost::ProbeHost() { frame_.Create(64, 48); }

// Deletes images that were never released, so pointers to them must not be used once the host is
// gone.
ProbeHost::~ProbeHost() {
  for (Bitmap* image : live_) delete image;
}

void ProbeHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  if (bits) *bits = frame_.GetBits();
  if (width) *width = frame_.GetWidth();
  if (height) *height = frame_.GetHeight();
  if (stride) *stride = frame_.GetStride();
}

void ProbeHost::GetFrameSize(int32_t* width, int32_t* height) {
  if (width) *width = frame_.GetWidth();
  if (height) *height = frame_.GetHeight();
}

void ProbeHost::GetPixelAspect(int32_t* a, int32_t* b) {
  if (a) *a = 1;
  if (b) *b = 1;
}

const WideChar* ProbeHost::GetMediaFolder() {
  static const WideChar kFolder[] = {'/', 0};
  return kFolder;
}

// Tests the name only for null and never reads it, so narrow and wide strings can share this path
// and an empty name still gets an image.
Bitmap* ProbeHost::Hand(const void* name) {
  if (name == nullptr) return nullptr;
  auto* image = new (std::nothrow) Bitmap();
  if (image == nullptr) return nullptr;
  if (!image->Create(4, 4)) {
    delete image;
    return nullptr;
  }
  // Sizes the fill by stride, not width, so that all four rows are covered whatever their padding.
  std::memset(image->GetBits(), 255, static_cast<std::size_t>(image->GetStride()) * 4);
  live_.insert(image);
  return image;
}

void ProbeHost::Give(Bitmap* image) {
  // Only what this host handed out is deleted, once.
  if (live_.erase(image) != 0) delete image;
}

Bitmap* ProbeHost::LoadImageResource(const char* name, int32_t) { return Hand(name); }
Bitmap* ProbeHost::LoadImageNarrow(const char* fileName) { return Hand(fileName); }
Bitmap* ProbeHost::LoadImageWide(const WideChar* fileName) { return Hand(fileName); }
Bitmap* ProbeHost::LoadImage(const char* fileName) { return Hand(fileName); }
void ProbeHost::ReleaseImageWide(Bitmap* image) { Give(image); }
void ProbeHost::ReleaseImage(Bitmap* image) { Give(image); }

}  // namespace motes::host
