/*
 * Stands in for the host that a module draws through: it owns the frame, a seeded random stream
 * and the images it hands out. Images are computed from their names by Make, which every load call
 * reaches, and stay in a map until the matching release call erases them. That map and its
 * counters let a caller see leaked or wrongly returned images after a run. The constructor sizes
 * the frame once, and PaintBackdrop overwrites every pixel of it, so nothing drawn earlier
 * survives a repaint.
 */
#include "tests/windows/determinism/driver_host.h"

namespace motes_driver {

namespace {

// FNV-1a over the name without its folder.
uint32_t NameHash(const std::string& name) {
  // Both separators count, so the same file in another folder, or with the other slash style,
  // yields the same picture.
  const std::size_t slash = name.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : base) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The size test must come first: with a tail longer than the text the unsigned subtraction would
// wrap.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

DriverHost::DriverHost(const HostSetup& setup, const WideChar* mediaFolder)
    : setup_(setup),
      mediaFolder_(mediaFolder),
      frame_(static_cast<std::size_t>(setup.width) * static_cast<std::size_t>(setup.height) * 4),
      state_(setup.seed) {}

void DriverHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  if (bits != nullptr) *bits = frame_.data();
  if (width != nullptr) *width = setup_.width;
  if (height != nullptr) *height = setup_.height;
  if (stride != nullptr) *stride = setup_.width * 4;
}

void DriverHost::GetFrameSize(int32_t* width, int32_t* height) {
  if (width != nullptr) *width = setup_.width;
  if (height != nullptr) *height = setup_.height;
}

// Both float draws take one step here, so each moves the stream on by exactly one. The seed must
// not be zero, since shifts and xors keep a zero state at zero.
uint32_t DriverHost::Next() {
  // xorshift32: the same stream wherever it runs.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// 24 random bits over 2^24 - 1 (one correctly rounded division): [0, 1].
float DriverHost::Random() { return static_cast<float>(Next() >> 8) / 16777215.0f; }

// 24 random bits over 2^24, exact: [0, 1).
float DriverHost::RandomBelowOne() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

// Expresses the aspect as a ratio of whole numbers: 2.0 gives 2:1 and 0.5 gives 1:2. A value such
// as 1.5 would be truncated to 1:1, hence the powers of two.
void DriverHost::GetPixelAspect(int32_t* a, int32_t* b) {
  const bool wide = setup_.pixelAspect >= 1.0f;
  if (a != nullptr) *a = wide ? static_cast<int32_t>(setup_.pixelAspect) : 1;
  if (b != nullptr) *b = wide ? 1 : static_cast<int32_t>(1.0f / setup_.pixelAspect);
}

// Indices 1 and 2 share one factor, 1.6 for a 160 by 100 frame with square pixels.
float DriverHost::GetScaleFactor(int32_t index) {
  if (index != 1 && index != 2) return 1.0f;
  return static_cast<float>(setup_.width) / static_cast<float>(setup_.height) * setup_.pixelAspect;
}

void DriverHost::SetModified(int32_t modified) {
  if (modified != 0) ++modified_;
}

// Loads are counted before the name is checked, so failed ones count too. An empty name, or
// "missing" anywhere in the path, gives null, which exercises the caller's failure path.
motes::Bitmap* DriverHost::Make(const std::string& name, Family family) {
  ++loads_;
  if (name.empty() || name.find("missing") != std::string::npos) return nullptr;
  const uint32_t hash = NameHash(name);
  Image image;
  image.family = family;
  // Gives widths of 6 to 24 and heights of 6 to 18 pixels.
  int32_t w = 6 + static_cast<int32_t>(hash % 19u);
  int32_t h = 6 + static_cast<int32_t>((hash >> 8) % 13u);
  const bool mask = EndsWith(name, "mask.png");
  if (mask) {
    w = 64;
    h = 32;
  }
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      if (mask) {
        // Lit stripes and a lit block: where a mask shape's births may fall.
        const bool lit = (x / 6) % 2 == 0 || (x > 40 && y > 10 && y < 24);
        p[0] = p[1] = p[2] = lit ? 255 : 0;
        p[3] = 255;
        continue;
      }
      // A soft blob in 1/256 units from the centre, tinted by the name.
      const int32_t nx = (2 * x + 1 - w) * 256 / w;
      const int32_t ny = (2 * y + 1 - h) * 256 / h;
      const int32_t d2 = nx * nx + ny * ny;
      const int32_t alpha = d2 >= 65536 ? 0 : 255 - d2 * 255 / 65536;
      // The largest sum is 64 + 127 + 63 = 254, so no channel wraps.
      p[0] = static_cast<uint8_t>(64 + ((hash >> 16) & 0x7F) + x * 3 % 64);
      p[1] = static_cast<uint8_t>(64 + ((hash >> 8) & 0x7F));
      p[2] = static_cast<uint8_t>(64 + (hash & 0x7F) + y * 5 % 64);
      p[3] = static_cast<uint8_t>(alpha);
    }
  }
  image.record = std::make_unique<motes::BitmapData>(motes::BitmapData{image.pixels.data(), w, h, w * 4, 0u});
  // A host's image is its bare record: that is all the module may read.
  auto* handed = reinterpret_cast<motes::Bitmap*>(image.record.get());
  // Moving the image into the map leaves the heap record and the pixel buffer where they are, so
  // the handed pointer and the record's pixel pointer stay valid until the release.
  images_.emplace(handed, std::move(image));
  return handed;
}

motes::Bitmap* DriverHost::LoadImageResource(const char* name, int32_t id) {
  return Make(std::string("resource-") + (name ? name : "") + "-" + std::to_string(id), Family::kWide);
}
// Narrow file name, but the image belongs to the wide family and must go back through
// ReleaseImageWide; only LoadImage pairs with ReleaseImage.
motes::Bitmap* DriverHost::LoadImageNarrow(const char* fileName) {
  return Make(fileName ? fileName : "", Family::kWide);
}
motes::Bitmap* DriverHost::LoadImageWide(const WideChar* fileName) { return Make(Narrow(fileName), Family::kWide); }
motes::Bitmap* DriverHost::LoadImage(const char* fileName) { return Make(fileName ? fileName : "", Family::kNarrow); }

// A release through the wrong family is counted and the image stays in the map, so it also shows
// up as live.
void DriverHost::Release(motes::Bitmap* image, Family family) {
  if (image == nullptr) return;
  const auto found = images_.find(image);
  if (found == images_.end() || found->second.family != family) {
    ++badReleases_;
    return;
  }
  images_.erase(found);
}
void DriverHost::ReleaseImageWide(motes::Bitmap* image) { Release(image, Family::kWide); }
void DriverHost::ReleaseImage(motes::Bitmap* image) { Release(image, Family::kNarrow); }

void DriverHost::PaintBackdrop() {
  const int32_t w = setup_.width, h = setup_.height;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &frame_[(static_cast<std::size_t>(y) * w + x) * 4];
      int32_t b = 12 + y * 8 / h, g = 8, r = 8 + x * 16 / w;
      if (setup_.backdrop == Backdrop::kLedges) {
        // Edges are compared as cross-multiplied percentages to stay in integers. At 160 by 100
        // the floor starts at row 85 and the left ledge covers rows 55 to 59, columns 16 to 71.
        const bool floor = y * 100 >= h * 85;
        const bool leftLedge = y * 100 >= h * 55 && y * 100 < h * 60 && x * 100 >= w * 10 && x * 100 < w * 45;
        const bool rightLedge = y * 100 >= h * 40 && y * 100 < h * 45 && x * 100 >= w * 60 && x * 100 < w * 90;
        if (floor || leftLedge || rightLedge) {
          const int32_t grain = (x * 7 + y * 3) & 15;
          b = 170 + grain;
          g = 190 + grain;
          r = 200 + grain;
        } else {
          b = 40 + y * 60 / h;
          g = 20;
          r = 10;
        }
      }
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      p[3] = 255;
    }
  }
}

}  // namespace motes_driver
