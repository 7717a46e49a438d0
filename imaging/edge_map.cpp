#include "imaging/edge_map.h"

#include <cstring>

#include "imaging/edge_filter.h"
#include "model/numeric.h"
#include "model/state_reader.h"
#include "model/state_writer.h"

namespace motes {
namespace {

// How a snapshot holds the pixels.
enum class PixelForm : uint8_t { kNone = 0, kBits = 1, kRows = 2 };

// Black or white with alpha 0, as the filter leaves every pixel: the four
// bytes as one word are one of two values.
struct FilterPixels {
  FilterPixels() {
    const uint8_t w[4] = {255, 255, 255, 0};
    std::memcpy(&white, w, 4);
  }
  bool Is(const uint8_t* px) const {
    uint32_t v;
    std::memcpy(&v, px, 4);
    return v == 0 || v == white;
  }
  uint32_t white = 0;
};

}  // namespace

void EdgeMap::Refresh(HostServices* host, int32_t frame, int32_t kernelOrientation) {
  if (host == nullptr) return;
  // Going back in time keeps the map until the frame passes the last
  // refresh again.
  if (lastEdgeTime_ >= frame) return;
  Capture(host, frame, kernelOrientation);
}

void EdgeMap::Capture(HostServices* host, int32_t frame, int32_t kernelOrientation) {
  if (host == nullptr) return;
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  host->GetFrameBuffer(&bits, &width, &height, &stride);
  // Refers to the host's pixels, which the filter never touches: it runs on
  // the map's own copy.
  Bitmap frameImage;
  frameImage.Attach(bits, width, height, stride);

  if (map_.GetWidth() != frameImage.GetWidth() || map_.GetHeight() != frameImage.GetHeight()) {
    map_.Create(frameImage.GetWidth(), frameImage.GetHeight());
  }
  map_.CopyFrom(frameImage);
  EdgeFilter(map_, kernelOrientation, host->GetSimdLevel());
  lastEdgeTime_ = frame;
}

bool EdgeMap::IsEdge(float x, float y) const {
  int32_t column = 0;
  int32_t row = 0;
  return CellOf(map_, x, y, &column, &row) && IsEdgeCell(map_, column, row);
}

bool EdgeMap::CellOf(const Bitmap& map, float x, float y, int32_t* column, int32_t* row) {
  // Written so that NaN fails too.
  if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f)) return false;
  const int32_t width = map.GetWidth();
  const int32_t height = map.GetHeight();
  if (map.GetBits() == nullptr || width < 1 || height < 1) return false;
  *column = TruncateToInt32(static_cast<float>(width) * x);
  *row = TruncateToInt32(static_cast<float>(height) * y);
  // A float product just below 1 × a large size can round up to the size.
  if (*column >= width) *column = width - 1;
  if (*row >= height) *row = height - 1;
  return true;
}

void EdgeMap::Reset() {
  // Attaching nothing also gives the pixel storage back.
  map_.Attach(nullptr, 0, 0, 0);
  lastEdgeTime_ = -1;
}

void EdgeMap::WriteState(StateWriter& out) const {
  out.I32(lastEdgeTime_);
  const int32_t width = map_.GetBits() == nullptr ? 0 : map_.GetWidth();
  const int32_t height = map_.GetBits() == nullptr ? 0 : map_.GetHeight();
  out.I32(width);
  out.I32(height);
  if (width < 1 || height < 1) {
    out.U8(static_cast<uint8_t>(PixelForm::kNone));
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  const FilterPixels filter;
  bool binary = true;
  for (int32_t y = 0; y < height && binary; ++y) {
    const uint8_t* row = map_.PixelAddress(0, y);
    for (std::size_t x = 0; x < w; ++x) {
      if (!filter.Is(row + 4 * x)) {
        binary = false;
        break;
      }
    }
  }
  const std::size_t rowBytes = w * 4;
  if (!binary) {
    out.U8(static_cast<uint8_t>(PixelForm::kRows));
    for (int32_t y = 0; y < height; ++y) out.Bytes(map_.PixelAddress(0, y), rowBytes);
    return;
  }
  out.U8(static_cast<uint8_t>(PixelForm::kBits));
  // Bit n of the map (row-major) is bit n % 8 of byte n / 8.
  const std::size_t bytes = (w * static_cast<std::size_t>(height) + 7) / 8;
  unsigned char* bits = out.Claim(bytes);
  if (bits == nullptr) return;
  std::memset(bits, 0, bytes);
  std::size_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = map_.PixelAddress(0, y);
    std::size_t x = 0;
    // Whole bytes of eight pixels where the row allows, then one by one.
    for (; n % 8 == 0 && x + 8 <= w; x += 8, n += 8) {
      unsigned byte = 0;
      for (unsigned k = 0; k < 8; ++k) byte |= (row[4 * (x + k)] != 0 ? 1u : 0u) << k;
      bits[n / 8] = static_cast<unsigned char>(byte);
    }
    for (; x < w; ++x, ++n) {
      if (row[4 * x] != 0) bits[n / 8] = static_cast<unsigned char>(bits[n / 8] | (1u << (n % 8)));
    }
  }
}

bool EdgeMap::ReadState(StateReader& in) {
  const int32_t lastEdgeTime = in.I32();
  const int32_t width = in.I32();
  const int32_t height = in.I32();
  const auto form = static_cast<PixelForm>(in.U8());
  if (!in.Ok()) return false;
  if (form == PixelForm::kNone) {
    if (width != 0 || height != 0) return false;
    Reset();
    lastEdgeTime_ = lastEdgeTime;
    return true;
  }
  if (width < 1 || height < 1 || (form != PixelForm::kBits && form != PixelForm::kRows)) return false;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t need = form == PixelForm::kBits ? (pixels + 7) / 8 : pixels * 4;
  // The pixels must be in the buffer before any storage is made for them.
  if (need > in.Remaining()) return false;
  const unsigned char* data = in.Take(static_cast<std::size_t>(need));
  if (data == nullptr || !map_.Create(width, height)) return false;
  const auto w = static_cast<std::size_t>(width);
  std::size_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = map_.PixelAddress(0, y);
    if (form == PixelForm::kRows) {
      std::memcpy(row, data + static_cast<std::size_t>(y) * w * 4, w * 4);
      continue;
    }
    const uint32_t white = FilterPixels().white;
    for (std::size_t x = 0; x < w; ++x, ++n) {
      const uint32_t v = (data[n / 8] >> (n % 8)) & 1u ? white : 0;
      std::memcpy(row + 4 * x, &v, 4);
    }
  }
  lastEdgeTime_ = lastEdgeTime;
  return true;
}

}  // namespace motes
