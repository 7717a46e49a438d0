// PNG files in and out of Bitmap images (32-bit BGRA, straight alpha).
// Files are opened through InputFile (regular files only, never blocking)
// and written through OutputFile (unique temporary, atomic rename).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

  // How hard zlib works, 0 to 9. 0 stores the rows as they are; 1 to 3 are
  // zlib's fast levels, with every row filtered by its left neighbour (Sub,
  // one subtraction a byte): a 1080p frame takes a quarter to a third of
  // the time of level 6, and over the examples and the 1080p bench scenes
  // the files come out between a sixth smaller and a quarter larger. 4 to 9
  // also let libpng try every filter on every row and keep the one its
  // heuristic likes best, as it does by default (6 is its default level; 9
  // is the slowest, usually the smallest).
  static constexpr int kMinCompression = 0;
  static constexpr int kMaxCompression = 9;
  static constexpr int kDefaultCompression = 2;

  // Encodes the image as an 8-bit RGBA PNG into `png` (replacing what it
  // held). False with a reason. Safe to call from several threads at once.
  static bool Encode(const Bitmap& image, int compression, std::vector<uint8_t>* png, std::string* error);
  // Writes the image as an 8-bit RGBA PNG through an OutputFile: the target
  // is replaced only when absent or a regular file, and only by the whole
  // new file. False with a reason; `notice` (when given) receives what
  // OutputFile notices (a symbolic link followed).
  static bool Write(const std::string& path, const Bitmap& image, std::string* error,
                    std::string* notice = nullptr, int compression = kDefaultCompression);
  // Writes bytes already encoded (by Encode) the same way.
  static bool WriteEncoded(const std::string& path, const std::vector<uint8_t>& png, std::string* error,
                           std::string* notice = nullptr);
  // Encodes the image as PNG onto a stream.
  static bool Encode(const Bitmap& image, std::FILE* stream, std::string* error,
                     int compression = kDefaultCompression);
};

}  // namespace motes::host
