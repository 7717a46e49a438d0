// PNG files in and out of Bitmap images (32-bit BGRA, straight alpha).
// Files are opened through InputFile (regular files only, never blocking)
// and written through OutputFile (unique temporary, atomic rename).
//
// Decoding is libpng's. Encoding is our own chunk writer over libdeflate:
// the rows are filtered here and compressed as one buffer, which takes
// 0.25 to 0.7 of the time of zlib through libpng at the same level, for
// files up to a tenth smaller (bench/encode_bench). Every file
// written says it is sRGB (sRGB, with the gAMA and cHRM that match it for
// older readers); frames also carry their pixel aspect (pHYs) and text
// chunks naming what they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

class InputFile;

// What a file says about its pixels besides the pixels.
struct PngMetadata {
  // Width ÷ height of a pixel as displayed (pHYs); 0 when not given.
  double pixelAspect = 0;
  // Keyword and value of each text chunk, in file order. Values are
  // UTF-8: plain ASCII and Latin-1-safe ones go out as tEXt, others as
  // iTXt. Keywords are 1 to 79 printable Latin-1 characters.
  std::vector<std::pair<std::string, std::string>> text;
  // Writing: keep the alpha channel even when every pixel is opaque (the
  // frames of a transparent scene all carry it, so a sequence never
  // changes layout). Reading: whether the file has alpha.
  bool alpha = false;

  // The value of the first text chunk with the keyword; null when none.
  const std::string* Text(const std::string& keyword) const;
};

class PngIo {
 public:
  // Larger images are refused before any pixel memory is taken.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;
  // Text chunks longer than this are not read back (ours are a few bytes).
  static constexpr std::size_t kMaxTextChunk = 1 << 16;

  // Where decoded pixels go: asked for memory of width x height pixels
  // (rows of `*stride` bytes, at least 4 x width) once the header has been
  // read and the size checked. Null with a reason refuses the image (over
  // a memory budget, say) before anything is decoded.
  using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height, int32_t* stride, std::string* error)>;

  // Decodes a PNG of any colour type into an owned BGRA image. False with a
  // reason (without the file name) when the file is missing, not a regular
  // file, unreadable, not a PNG or too large; the image is then left empty.
  // `metadata` (when given) receives what PngMetadata holds.
  static bool Read(const std::string& path, Bitmap* image, std::string* error, PngMetadata* metadata = nullptr);
  // Decodes from an open file into memory the target hands out.
  static bool Read(InputFile& file, const PixelTarget& target, std::string* error, PngMetadata* metadata = nullptr);
  // Decodes PNG bytes in memory into an owned image.
  static bool Decode(const void* data, std::size_t size, Bitmap* image, std::string* error,
                     PngMetadata* metadata = nullptr);

  // How hard libdeflate works, 0 to 12. 0 stores the rows as they are; 1
  // to 3 filter every row by its left neighbour (Sub, one subtraction a
  // byte); 4 and above try all five filters on every row and keep the one
  // whose bytes sum smallest, as libpng does. 2, the default, compresses a
  // 1080p frame in 20 to 40 ms; 12 (libdeflate's optimal parsing) is 30 to
  // 90 times slower and 14 to 19 % smaller.
  static constexpr int kMinCompression = 0;
  static constexpr int kMaxCompression = 12;
  static constexpr int kDefaultCompression = 2;

  // Encodes the image as an 8-bit PNG into `png` (replacing what it held):
  // RGB when every pixel is opaque and `metadata.alpha` is not set, RGBA
  // otherwise. False with a reason. Safe to call from several threads at
  // once; the bytes depend only on the arguments.
  static bool Encode(const Bitmap& image, int compression, const PngMetadata& metadata, std::vector<uint8_t>* png,
                     std::string* error);
  static bool Encode(const Bitmap& image, int compression, std::vector<uint8_t>* png, std::string* error) {
    return Encode(image, compression, PngMetadata(), png, error);
  }
  // Writes the image as PNG through an OutputFile: the target is replaced
  // only when absent or a regular file, and only by the whole new file.
  // False with a reason; `notice` (when given) receives what OutputFile
  // notices (a symbolic link followed).
  static bool Write(const std::string& path, const Bitmap& image, std::string* error, std::string* notice = nullptr,
                    int compression = kDefaultCompression, const PngMetadata& metadata = PngMetadata());
  // Writes bytes already encoded (by Encode) the same way.
  static bool WriteEncoded(const std::string& path, const std::vector<uint8_t>& png, std::string* error,
                           std::string* notice = nullptr);
  // p and q, both at most `limit`, with p ÷ q nearest `value` (continued
  // fractions): the terms of a pixel aspect in pHYs, and a video's sample
  // aspect ratio, so both say the same.
  static constexpr uint32_t kAspectTermLimit = 100000;
  static std::pair<uint32_t, uint32_t> AspectTerms(double value, uint32_t limit = kAspectTermLimit);
  // Encodes the image as PNG onto a stream.
  static bool Encode(const Bitmap& image, std::FILE* stream, std::string* error, int compression = kDefaultCompression);
};

}  // namespace motes::host
