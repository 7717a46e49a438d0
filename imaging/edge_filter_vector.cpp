// The SSSE3 path of the edge-point filter. Same map as the scalar path, byte
// for byte, with 16-bit arithmetic (sums stay within ±3060).
//
// Windows of neighbouring blocks overlap by two columns, so the work is
// shared: one 16-byte load of four pixels per window row feeds two windows.
// The four pixels are regrouped into two column pairs and widened with
// pmaddubsw, which also applies the column weights: (1, 1) for the vertical
// gradient, whose rows then get their weights by additions and subtractions;
// (2, 1) and (1, 2) for the horizontal one. A window is the sum of two
// neighbouring column pairs. Four windows at a time get their magnitudes,
// clamped to 255, their brightness and their verdict, and are written as
// two 16-byte stores per output row (two blocks each).
//
// Instead of a zeroed work buffer of the whole image, the two source rows a
// block row overwrites are copied aside first; the next block row reads them
// from there as its upper window rows. The image is read and written once.
//
// The vector functions are built for SSSE3 by a pragma, not the whole file
// by -mssse3: no inline function shared with other files, and not the entry
// point, which asks the processor before any SSSE3 code runs (32-bit x86
// does not even promise SSE2).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/edge_filter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MOTES_EDGE_FILTER_SSSE3 1
#else
#define MOTES_EDGE_FILTER_SSSE3 0
#endif

namespace motes {
namespace {

#if MOTES_EDGE_FILTER_SSSE3
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

// The scalar window of the edge filter, for the blocks at the end of a row
// that the vector loop does not reach. rows[j] points at the window's left
// column in window row j. Returns the whole output pixel.
uint32_t TailBlockPixel(const uint8_t* const rows[4], bool vertical) {
  static constexpr int32_t kRowWeights[4] = {-2, -1, 1, 2};
  static constexpr int32_t kColumnWeights[4] = {2, 1, -1, -2};
  int32_t sums[3] = {0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const int32_t weight = vertical ? kRowWeights[j] : kColumnWeights[i];
      for (int c = 0; c < 3; ++c) sums[c] += weight * rows[j][i * 4 + c];
    }
  }
  int32_t v[3];
  for (int c = 0; c < 3; ++c) {
    const int32_t magnitude = sums[c] < 0 ? -sums[c] : sums[c];
    v[c] = magnitude > 255 ? 255 : magnitude;
  }
  const int32_t brightness = (1224 * v[2] + 2404 * v[1] + 467 * v[0]) >> 12;
  return brightness > 200 ? 0x00ffffffu : 0u;
}

// Regroups four BGRA pixels p0..p3 into the byte pairs
// (B0 B1)(G0 G1)(R0 R1)(A0 A1)(B2 B3)(G2 G3)(R2 R3)(A2 A3), ready for pmaddubsw.
inline __m128i PairUp(const uint8_t* pixels) {
  const __m128i order = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), order);
}

// Vertical gradient of the column pairs starting at `at` (pixel offset in
// bytes): per channel, -2 × row0 - row1 + row2 + 2 × row3 of the pair sums.
inline __m128i VerticalPairs(const uint8_t* const rows[4], std::size_t at) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i r0 = _mm_maddubs_epi16(PairUp(rows[0] + at), ones);
  const __m128i r1 = _mm_maddubs_epi16(PairUp(rows[1] + at), ones);
  const __m128i r2 = _mm_maddubs_epi16(PairUp(rows[2] + at), ones);
  const __m128i r3 = _mm_maddubs_epi16(PairUp(rows[3] + at), ones);
  const __m128i outer = _mm_sub_epi16(r3, r0);
  return _mm_add_epi16(_mm_add_epi16(outer, outer), _mm_sub_epi16(r2, r1));
}

// Horizontal gradient: per column pair (a, b) summed over the four rows,
// lead = 2a + b (the pair on the window's left) and trail = a + 2b (on its
// right, subtracted).
inline void HorizontalPairs(const uint8_t* const rows[4], std::size_t at, __m128i& lead, __m128i& trail) {
  const __m128i leadWeights = _mm_setr_epi8(2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1);
  const __m128i trailWeights = _mm_setr_epi8(1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2);
  __m128i l = _mm_setzero_si128();
  __m128i t = _mm_setzero_si128();
  for (int j = 0; j < 4; ++j) {
    const __m128i pairs = PairUp(rows[j] + at);
    l = _mm_add_epi16(l, _mm_maddubs_epi16(pairs, leadWeights));
    t = _mm_add_epi16(t, _mm_maddubs_epi16(pairs, trailWeights));
  }
  lead = l;
  trail = t;
}

// Verdicts of four windows from their channel sums (two windows per
// register, BGRA lanes): all ones where white.
inline __m128i Verdicts(__m128i sums01, __m128i sums23) {
  const __m128i limit = _mm_set1_epi16(255);
  // Blue, green, red, alpha weights of the brightness, in 1/4096.
  const __m128i luma = _mm_setr_epi16(467, 2404, 1224, 0, 467, 2404, 1224, 0);
  const __m128i v01 = _mm_min_epi16(_mm_abs_epi16(sums01), limit);
  const __m128i v23 = _mm_min_epi16(_mm_abs_epi16(sums23), limit);
  const __m128i brightness = _mm_srai_epi32(_mm_hadd_epi32(_mm_madd_epi16(v01, luma), _mm_madd_epi16(v23, luma)), 12);
  return _mm_cmpgt_epi32(brightness, _mm_set1_epi32(200));
}

// One block row: rows[j] points at column 0 of window row j (image rows
// y - 2 .. y + 1, none of them aliasing the outputs); out0 and out1 are the
// output rows y and y + 1, of which pixels 1 .. 2 × blocks are written.
void FilterBlockRow(const uint8_t* const rows[4], uint8_t* out0, uint8_t* out1, int32_t blocks, int32_t width,
                    bool vertical) {
  const __m128i colourBytes = _mm_set1_epi32(0x00ffffff);
  int32_t k = 0;  // window k covers columns 2k .. 2k + 3
  // A group of four windows loads pixels 2k .. 2k + 11.
  if (blocks >= 4 && 12 <= width) {
    if (vertical) {
      __m128i first = VerticalPairs(rows, 0);
      for (; k + 4 <= blocks && 2 * k + 12 <= width; k += 4) {
        const std::size_t at = static_cast<std::size_t>(k) * 8;
        const __m128i second = VerticalPairs(rows, at + 16);
        const __m128i third = VerticalPairs(rows, at + 32);
        const __m128i sums01 = _mm_add_epi16(first, _mm_alignr_epi8(second, first, 8));
        const __m128i sums23 = _mm_add_epi16(second, _mm_alignr_epi8(third, second, 8));
        const __m128i white = _mm_and_si128(Verdicts(sums01, sums23), colourBytes);
        const __m128i left = _mm_unpacklo_epi32(white, white);
        const __m128i right = _mm_unpackhi_epi32(white, white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + at + 4), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + at + 20), right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at + 4), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at + 20), right);
        first = third;
      }
    } else {
      __m128i firstLead, firstTrail;
      HorizontalPairs(rows, 0, firstLead, firstTrail);
      for (; k + 4 <= blocks && 2 * k + 12 <= width; k += 4) {
        const std::size_t at = static_cast<std::size_t>(k) * 8;
        __m128i secondLead, secondTrail, thirdLead, thirdTrail;
        HorizontalPairs(rows, at + 16, secondLead, secondTrail);
        HorizontalPairs(rows, at + 32, thirdLead, thirdTrail);
        const __m128i sums01 = _mm_sub_epi16(firstLead, _mm_alignr_epi8(secondTrail, firstTrail, 8));
        const __m128i sums23 = _mm_sub_epi16(secondLead, _mm_alignr_epi8(thirdTrail, secondTrail, 8));
        const __m128i white = _mm_and_si128(Verdicts(sums01, sums23), colourBytes);
        const __m128i left = _mm_unpacklo_epi32(white, white);
        const __m128i right = _mm_unpackhi_epi32(white, white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + at + 4), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + at + 20), right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at + 4), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + at + 20), right);
        firstLead = thirdLead;
        firstTrail = thirdTrail;
      }
    }
  }
  for (; k < blocks; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * 8;
    const uint8_t* const window[4] = {rows[0] + at, rows[1] + at, rows[2] + at, rows[3] + at};
    const uint32_t pixel = TailBlockPixel(window, vertical);
    const uint32_t pair[2] = {pixel, pixel};
    std::memcpy(out0 + at + 4, pair, 8);
    std::memcpy(out1 + at + 4, pair, 8);
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool ProcessorHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

#endif  // MOTES_EDGE_FILTER_SSSE3

}  // namespace

void EdgeFilterVector(Bitmap& image, int32_t kernelOrientation) {
#if MOTES_EDGE_FILTER_SSSE3
  static const bool hasSsse3 = ProcessorHasSsse3();
  if (!hasSsse3) {
    EdgeFilterScalar(image, kernelOrientation);
    return;
  }
  uint8_t* const bits = image.GetBits();
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  const std::ptrdiff_t stride = image.GetStride();
  if (bits == nullptr || width < 1 || height < 1) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t strideBytes = static_cast<std::size_t>(stride < 0 ? -stride : stride);
  if (strideBytes < rowBytes) return;  // rows would overlap
  auto imageRow = [&](int32_t y) { return bits + static_cast<std::ptrdiff_t>(y) * stride; };

  const int32_t startRow = EdgeStartRow(height);
  // Blocks at x = 1, 3, ... while x < width - 3.
  const int32_t blocks = width >= 4 ? (width - 3) / 2 : 0;
  int32_t rowsDone = startRow;  // rows from startRow up to here hold the map
  uint8_t* scratch = nullptr;
  if (blocks > 0 && startRow < height - 3 && rowBytes <= SIZE_MAX / 4) {
    scratch = static_cast<uint8_t*>(std::malloc(rowBytes * 4));
  }
  const bool filtered = scratch != nullptr;
  if (filtered) {
    // upper: copies of rows y - 2, y - 1; lower: of rows y, y + 1.
    uint8_t* upper = scratch;
    uint8_t* lower = scratch + rowBytes * 2;
    std::memcpy(upper, imageRow(startRow - 2), rowBytes);
    std::memcpy(upper + rowBytes, imageRow(startRow - 1), rowBytes);
    const std::size_t written = static_cast<std::size_t>(blocks) * 8;  // pixels 1 .. 2 × blocks
    for (int32_t y = startRow; y < height - 3; y += 2) {
      uint8_t* out0 = imageRow(y);
      uint8_t* out1 = imageRow(y + 1);
      std::memcpy(lower, out0, rowBytes);
      std::memcpy(lower + rowBytes, out1, rowBytes);
      const uint8_t* const rows[4] = {upper, upper + rowBytes, lower, lower + rowBytes};
      FilterBlockRow(rows, out0, out1, blocks, width, kernelOrientation == 0);
      std::memset(out0, 0, 4);
      std::memset(out0 + 4 + written, 0, rowBytes - 4 - written);
      std::memset(out1, 0, 4);
      std::memset(out1 + 4 + written, 0, rowBytes - 4 - written);
      uint8_t* const swap = upper;
      upper = lower;
      lower = swap;
      rowsDone = y + 2;
    }
    std::free(scratch);
  }
  // Everything no block wrote is black: all of it when no block fits (or
  // there was no room for the two copied rows).
  const int32_t firstBlack = filtered ? startRow : 0;
  for (int32_t y = 0; y < firstBlack; ++y) std::memset(imageRow(y), 0, rowBytes);
  for (int32_t y = filtered ? rowsDone : 0; y < height; ++y) {
    std::memset(imageRow(y), 0, rowBytes);
  }
#else
  EdgeFilterScalar(image, kernelOrientation);
#endif
}

}  // namespace motes
