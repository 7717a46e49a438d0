/*
 * Plays the host for code under test, from prepared data. A load looks its name up in a map and
 * goes through Hand, which logs it and puts a heap copy into live_; Release takes the copy out
 * again, so live_ holds what is still owed. Random draws empty a script and then use the seeded
 * engine, and ResetRandom takes both back to their start. The frame buffer can be switched to
 * report nothing while its bitmap stays.
 */
#include "tests/support/recording_host.h"

#include <cstring>

namespace motes::testing {

RecordingHost::RecordingHost() : rng_(1) { SetFrameSize(720, 480); }

RecordingHost::~RecordingHost() {
  // Copies that were not given back are freed here, so a test may end with some outstanding.
  for (Bitmap* b : live_) delete b;
}

void RecordingHost::ScriptRandom(std::vector<float> values) {
  // Drawing pops values off script_, so this copy is what ResetRandom refills it from.
  scriptCopy_ = values;
  script_.assign(values.begin(), values.end());
}

void RecordingHost::Seed(uint32_t seed) {
  seed_ = seed;
  rng_.seed(seed);
}

void RecordingHost::ResetRandom() {
  rng_.seed(seed_);
  script_.assign(scriptCopy_.begin(), scriptCopy_.end());
}

void RecordingHost::SetFrameSize(int32_t width, int32_t height) {
  // Resizing also ends the state set by ClearFrameBuffer, so the new frame is reported.
  frameCleared_ = false;
  frame_.Create(width, height);
}

void RecordingHost::ClearFrameBuffer() { frameCleared_ = true; }

void RecordingHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  if (frameCleared_) {
    if (bits) *bits = nullptr;
    if (width) *width = 0;
    if (height) *height = 0;
    if (stride) *stride = 0;
    return;
  }
  if (bits) *bits = frame_.GetBits();
  if (width) *width = frame_.GetWidth();
  if (height) *height = frame_.GetHeight();
  if (stride) *stride = frame_.GetStride();
}

void RecordingHost::GetFrameSize(int32_t* width, int32_t* height) {
  if (width) *width = frameCleared_ ? 0 : frame_.GetWidth();
  if (height) *height = frameCleared_ ? 0 : frame_.GetHeight();
}

float RecordingHost::Random() {
  ++randomCount;
  if (!script_.empty()) {
    const float v = script_.front();
    script_.pop_front();
    return v;
  }
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
}

float RecordingHost::RandomBelowOne() {
  ++randomCount;
  if (!script_.empty()) {
    const float v = script_.front();
    script_.pop_front();
    return v;
  }
  float v;
  // Some standard libraries can round a float draw up to exactly 1.0, so such a draw is thrown
  // away; the call still counts once.
  do {
    v = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
  } while (v >= 1.0f);
  return v;
}

void RecordingHost::GetPixelAspect(int32_t* a, int32_t* b) {
  if (a) *a = pixelAspect[0];
  if (b) *b = pixelAspect[1];
}

float RecordingHost::GetScaleFactor(int32_t index) { return index >= 0 && index < 3 ? scaleFactors[index] : 1.0f; }

void RecordingHost::AddImage(const std::string& name, const Bitmap& image) { images_[name] = image; }

void RecordingHost::AddImage(const std::string& name, int32_t width, int32_t height, uint32_t bgra) {
  Bitmap b;
  if (b.Create(width, height)) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) std::memcpy(b.PixelAddress(x, y), &bgra, 4);
    }
  }
  images_[name] = b;
}

void RecordingHost::AddResource(const std::string& name, int32_t id, const Bitmap& image) {
  resources_[{name, id}] = image;
}

Bitmap* RecordingHost::Hand(const std::string& logName, const Bitmap* source) {
  // Logged before the outcome is known, so failed loads show up in loadLog too.
  loadLog.push_back(logName);
  if (source == nullptr) {
    ++failedLoadCount;
    return nullptr;
  }
  auto* copy = new Bitmap(*source);
  live_.insert(copy);
  ++loadCount;
  return copy;
}

Bitmap* RecordingHost::LoadImageResource(const char* name, int32_t id) {
  const std::string n = name ? name : "";
  const auto it = resources_.find({n, id});
  return Hand("resource:" + n + ":" + std::to_string(id), it == resources_.end() ? nullptr : &it->second);
}

Bitmap* RecordingHost::LoadImageNarrow(const char* fileName) {
  const std::string n = fileName ? fileName : "";
  const auto it = images_.find(n);
  return Hand(n, it == images_.end() ? nullptr : &it->second);
}

Bitmap* RecordingHost::LoadImageWide(const WideChar* fileName) {
  const std::string n = fileName ? WideToUtf8(fileName) : "";
  const auto it = images_.find(n);
  return Hand(n, it == images_.end() ? nullptr : &it->second);
}

Bitmap* RecordingHost::LoadImage(const char* fileName) { return LoadImageNarrow(fileName); }

void RecordingHost::Release(Bitmap* image) {
  if (image == nullptr) return;
  // Erasing by pointer value first means an unknown or already released pointer is neither read
  // nor deleted.
  if (live_.erase(image) == 0) {
    badRelease = true;
    return;
  }
  ++releaseCount;
  delete image;
}

void* TestOwner() {
  // Only the address matters: it is non-null and the same on each call.
  static int owner;
  return &owner;
}

}  // namespace motes::testing
