/*
 * Answers the module's callbacks with fixed values, one shared frame and generated images, and
 * records enough to judge the calls afterwards. Each callback counts itself first, and those with
 * a known argument rule report to the checker. The loaders funnel into Make, which enters a block
 * in images_; the two release calls funnel into Release, which only marks the entry, so blocks
 * live until the destructor. Both random calls advance one shared state, so their order decides
 * the numbers drawn.
 */
#include "tests/windows/msvc_host/test_host.h"

#include <cstring>

namespace {

constexpr int32_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;
constexpr uint8_t kBackground = 0x10;

// Indexed by TestHost::Slot, so the order must follow that enum. The assertion below catches a
// missing or extra name, but not two swapped ones.
const char* const kSlotNames[] = {
    "GetFrameBuffer", "GetFrameSize",       "GetRenderMode",    "GetFrameRate",      "Random",
    "RandomBelowOne", "GetPixelAspect",     "SetModified",      "LoadImageResource", "LoadImageNarrow",
    "LoadImageWide",  "LoadImage",          "ReleaseImageWide", "ReleaseImage",      "GetScaleFactor",
    "GetOpacity",     "GetDefaultTimeBase", "GetTimeBase",      "SetHostFlag",       "RequestHostFeature",
    "GetMediaFolder", "GetQuality",         "GetFrameStep",     "GetSimdLevel",      "IsAnalysisEnabled",
    "ResetRandom"};
static_assert(sizeof kSlotNames / sizeof kSlotNames[0] == TestHost::kSlotCount);

const wchar_t kMediaFolder[] = L"media\\";

}  // namespace

// No range check: slot must lie in 0 to kSlotCount - 1.
const char* TestHost::SlotName(int32_t slot) { return kSlotNames[slot]; }

TestHost::TestHost(Checker* checker) : checker_(checker), frame_(new uint8_t[kFrameWidth * kFrameHeight * 4]) {
  ClearFrame();
}

// Frees the blocks of images still out as well as those given back, so no image or frame pointer
// may be used after this.
TestHost::~TestHost() {
  delete[] frame_;
  for (int32_t i = 0; i < imageCount_; ++i) delete[] images_[i].block;
}

void TestHost::ClearFrame() {
  for (int32_t i = 0; i < kFrameWidth * kFrameHeight * 4; ++i) {
    // Every fourth byte is alpha and starts opaque; the three colour bytes take the background
    // value that DrawnPixels compares against.
    frame_[i] = (i % 4) == 3 ? 255 : kBackground;
  }
}

int32_t TestHost::DrawnPixels() const {
  int32_t drawn = 0;
  for (int32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) {
    const uint8_t* p = frame_ + i * 4;
    // Alpha is left out, so a pixel whose alpha alone changed is not counted, nor is one painted
    // in exactly the background colour. FrameHash does see alpha.
    if (p[0] != kBackground || p[1] != kBackground || p[2] != kBackground) ++drawn;
  }
  return drawn;
}

uint32_t TestHost::FrameHash() const {
  uint32_t hash = 2166136261u;
  for (int32_t i = 0; i < kFrameWidth * kFrameHeight * 4; ++i) hash = (hash ^ frame_[i]) * 16777619u;
  return hash;
}

bool TestHost::PlausibleName(const char* name) {
  // The module hands over the texts the host gave it: short, printable.
  if (name == nullptr) return false;
  for (int32_t i = 0; i < 64; ++i) {
    // An empty name is refused. The longest accepted has 63 characters, its terminator at index
    // 63; the bound also stops a stray pointer from being read further than 64 bytes.
    if (name[i] == 0) return i > 0;
    if (name[i] < 0x20 || name[i] > 0x7E) return false;
  }
  return false;
}

void TestHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  Count(kGetFrameBuffer);
  checker_->Check(bits && width && height && stride, "GetFrameBuffer gets four outputs");
  // The module gets the frame itself, not a copy, so its drawing shows at once in DrawnPixels and
  // FrameHash.
  if (bits) *bits = frame_;
  if (width) *width = kFrameWidth;
  if (height) *height = kFrameHeight;
  if (stride) *stride = kFrameWidth * 4;
}

void TestHost::GetFrameSize(int32_t* width, int32_t* height) {
  Count(kGetFrameSize);
  if (width) *width = kFrameWidth;
  if (height) *height = kFrameHeight;
}

int32_t TestHost::GetRenderMode() {
  Count(kGetRenderMode);
  return 2;
}

int32_t TestHost::GetFrameRate() {
  Count(kGetFrameRate);
  return 25;
}

float TestHost::Random() {
  Count(kRandom);
  // A xorshift step: a zero state would stay zero for good, so SetRandomState must be given a
  // nonzero value.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  // The shift leaves 24 bits, at most 16777215, so the result can be exactly 1.0. RandomBelowOne
  // divides by one more and stays below it.
  return static_cast<float>(random_ >> 8) / 16777215.0f;
}

float TestHost::RandomBelowOne() {
  Count(kRandomBelowOne);
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return static_cast<float>(random_ >> 8) / 16777216.0f;
}

void TestHost::GetPixelAspect(int32_t* a, int32_t* b) {
  Count(kGetPixelAspect);
  if (a) *a = 1;
  if (b) *b = 1;
}

void TestHost::SetModified(int32_t modified) {
  Count(kSetModified);
  checker_->Check(modified == 1, "SetModified is told 1");
}

// Lays out one block as record, guard bytes, pixels, so a write running past the record or just
// before the pixels lands in the guard. Returns null once kMaxImages have been made; entries are
// not reused, so released images count too.
motes::Bitmap* TestHost::Make(const char* asciiName, bool narrowFamily, int32_t width, int32_t height) {
  std::memset(lastLoad_, 0, sizeof lastLoad_);
  // Stops at 63 characters, which keeps the last byte zero as terminator. The name is noted even
  // when the image is then refused.
  for (int32_t i = 0; i < 63 && asciiName[i] != 0; ++i) lastLoad_[i] = asciiName[i];
  if (imageCount_ == kMaxImages) return nullptr;
  const int32_t pixelBytes = width * height * 4;
  auto* block = new uint8_t[sizeof(motes::BitmapData) + kGuardBytes + pixelBytes];
  auto* record = reinterpret_cast<motes::BitmapData*>(block);
  uint8_t* guard = block + sizeof(motes::BitmapData);
  uint8_t* pixels = guard + kGuardBytes;
  std::memset(guard, kGuard, kGuardBytes);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels + (y * width + x) * 4;
      // True inside a centred disc, in doubled coordinates to stay with integers. For 8 by 8,
      // pixel (0,0) gives 49 + 49 = 98, not below 64, so it is transparent; (0,3) gives 49 + 1 =
      // 50 and is opaque.
      const bool inside =
          (2 * x + 1 - width) * (2 * x + 1 - width) + (2 * y + 1 - height) * (2 * y + 1 - height) < width * height;
      p[0] = 255;
      p[1] = static_cast<uint8_t>(128 + x * 8);
      p[2] = static_cast<uint8_t>(64 + y * 8);
      p[3] = inside ? 255 : 0;
    }
  }
  record->bits = pixels;
  record->width = width;
  record->height = height;
  record->stride = width * 4;
  record->flags = 0;
  images_[imageCount_++] = {record, block, narrowFamily, true};
  return reinterpret_cast<motes::Bitmap*>(record);
}

motes::Bitmap* TestHost::LoadImageResource(const char* name, int32_t id) {
  Count(kLoadImageResource);
  checker_->Check(PlausibleName(name) && id == 3, "LoadImageResource gets the name and id");
  return PlausibleName(name) ? Make(name, false, 8, 8) : nullptr;
}

motes::Bitmap* TestHost::LoadImageNarrow(const char* fileName) {
  Count(kLoadImageNarrow);
  checker_->Check(PlausibleName(fileName), "LoadImageNarrow gets a file name", fileName);
  return PlausibleName(fileName) ? Make(fileName, false, 8, 8) : nullptr;
}

motes::Bitmap* TestHost::LoadImageWide(const wchar_t* fileName) {
  Count(kLoadImageWide);
  char ascii[64] = {};
  bool ok = fileName != nullptr;
  // Ends at the first character outside printable ASCII, and ok then keeps the partial name from
  // being used. Longer names are cut to 63 characters, leaving ascii terminated.
  for (int32_t i = 0; ok && i < 63 && fileName[i] != 0; ++i) {
    ok = fileName[i] >= 0x20 && fileName[i] < 0x7F;
    ascii[i] = static_cast<char>(fileName[i]);
  }
  ok = ok && ascii[0] != 0;
  checker_->Check(ok, "LoadImageWide gets a wide file name");
  return ok ? Make(ascii, false, 8, 8) : nullptr;
}

motes::Bitmap* TestHost::LoadImage(const char* fileName) {
  Count(kLoadImage);
  checker_->Check(PlausibleName(fileName), "LoadImage gets a file name", fileName);
  // The only loader whose images belong to ReleaseImage; the other three pair with
  // ReleaseImageWide.
  return PlausibleName(fileName) ? Make(fileName, true, 16, 16) : nullptr;
}

void TestHost::Release(motes::Bitmap* image, bool narrowFamily, const char* slot) {
  if (image == nullptr) return;
  for (int32_t i = 0; i < imageCount_; ++i) {
    if (reinterpret_cast<motes::Bitmap*>(images_[i].record) == image) {
      checker_->Check(images_[i].narrowFamily == narrowFamily, slot, "an image given back through the other release");
      // Clearing the record makes a second release find no match and fail the check below. The
      // block stays allocated so that GuardsIntact can still read its guard.
      images_[i].record = nullptr;
      return;
    }
  }
  checker_->Check(false, slot, "an image this host never handed out, or given back twice");
}

void TestHost::ReleaseImageWide(motes::Bitmap* image) {
  Count(kReleaseImageWide);
  Release(image, false, "ReleaseImageWide");
}

void TestHost::ReleaseImage(motes::Bitmap* image) {
  Count(kReleaseImage);
  Release(image, true, "ReleaseImage");
}

int32_t TestHost::LiveImages() const {
  int32_t live = 0;
  for (int32_t i = 0; i < imageCount_; ++i) live += images_[i].record != nullptr ? 1 : 0;
  return live;
}

bool TestHost::GuardsIntact() const {
  for (int32_t i = 0; i < imageCount_; ++i) {
    const uint8_t* guard = images_[i].block + sizeof(motes::BitmapData);
    for (int32_t k = 0; k < kGuardBytes; ++k) {
      if (guard[k] != kGuard) return false;
    }
  }
  return true;
}

float TestHost::GetScaleFactor(int32_t index) {
  Count(kGetScaleFactor);
  checker_->Check(index >= 0 && index <= 2, "GetScaleFactor gets an index 0..2");
  return 1.0f;
}

int32_t TestHost::GetOpacity() {
  Count(kGetOpacity);
  return 256;
}

int32_t TestHost::GetDefaultTimeBase() {
  Count(kGetDefaultTimeBase);
  return 25;
}

int32_t TestHost::GetTimeBase() {
  Count(kGetTimeBase);
  return 0;
}

void TestHost::SetHostFlag(int32_t flag) {
  Count(kSetHostFlag);
  checker_->Check(flag == 1, "SetHostFlag gets 1");
}

void TestHost::RequestHostFeature(int32_t feature) {
  Count(kRequestHostFeature);
  checker_->Check(feature == 2 || feature == 3, "RequestHostFeature gets 2 or 3");
}

const wchar_t* TestHost::GetMediaFolder() {
  Count(kGetMediaFolder);
  return kMediaFolder;
}

int32_t TestHost::GetQuality() {
  Count(kGetQuality);
  return 3;
}

float TestHost::GetFrameStep() {
  Count(kGetFrameStep);
  return 1.0f;
}

int32_t TestHost::GetSimdLevel() {
  Count(kGetSimdLevel);
  return 3;
}

bool TestHost::IsAnalysisEnabled() {
  Count(kIsAnalysisEnabled);
  return true;
}

void TestHost::ResetRandom() {
  Count(kResetRandom);
  // The same seed as the member's initial value, so the stream restarts exactly as in a new host.
  random_ = 12345u;
}
