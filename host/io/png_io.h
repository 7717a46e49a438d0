// PNG files in and out of Bitmap images (32-bit BGRA, straight alpha).
// Files are opened through InputFile (regular files only, never blocking)
// and written through OutputFile (unique temporary, atomic rename).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "model/bitmap.h"

namespace motes::host {

class InputFile;

class PngIo {
 public:
  // Larger images are refused before any pixel memory is taken.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;

  // Where decoded pixels go: asked for memory of width x height pixels
  // (rows of `*stride` bytes, at least 4 x width) once the header has been
  // read and the size checked. Null with a reason refuses the image (over
  // a memory budget, say) before anything is decoded.
  using PixelTarget = std::function<uint8_t*(int32_t width, int32_t height, int32_t* stride, std::string* error)>;

  // Decodes a PNG of any colour type into an owned BGRA image. False with a
  // reason (without the file name) when the file is missing, not a regular
  // file, unreadable, not a PNG or too large; the image is then left empty.
  static bool Read(const std::string& path, Bitmap* image, std::string* error);
  // Decodes from an open file into memory the target hands out.
  static bool Read(InputFile& file, const PixelTarget& target, std::string* error);
  // Decodes PNG bytes in memory into an owned image.
  static bool Decode(const void* data, std::size_t size, Bitmap* image, std::string* error);

  // Writes the image as an 8-bit RGBA PNG through an OutputFile: the target
  // is replaced only when absent or a regular file, and only by the whole
  // new file. False with a reason; `notice` (when given) receives what
  // OutputFile notices (a symbolic link followed).
  static bool Write(const std::string& path, const Bitmap& image, std::string* error,
                    std::string* notice = nullptr);
  // Encodes the image as PNG onto a stream.
  static bool Encode(const Bitmap& image, std::FILE* stream, std::string* error);
};

}  // namespace motes::host
