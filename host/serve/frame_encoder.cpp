/*
 * Turns a bitmap into PNG bytes in the caller's string through libpng. Encode checks the frame,
 * finds out whether every pixel is opaque, points libpng at the bitmap's rows and writes header,
 * image and end in that order. WriteBytes appends the output to the string that Sink refers to.
 * OnError leaves its message in the same Sink and jumps back into Encode, which then frees the
 * libpng structures and empties the string.
 */
#include "host/serve/frame_encoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace motes::host {
namespace {

struct Sink {
  std::string* bytes;
  std::string message;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->bytes->append(reinterpret_cast<const char*>(data), size);
}

void Flush(png_structp) {}

// libpng requires that an error handler does not return, so this one keeps the message and jumps
// to the setjmp in Encode.
void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  if (sink != nullptr) sink->message = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool Opaque(const Bitmap& frame) {
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    const uint8_t* row = frame.PixelAddress(0, y);
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      if (row[4 * x + 3] != 255) return false;
    }
  }
  return true;
}

}  // namespace

bool FrameEncoder::Encode(const Bitmap& frame, std::string* png, std::string* error) {
  png->clear();
  if (frame.GetBits() == nullptr || frame.GetWidth() < 1 || frame.GetHeight() < 1) {
    *error = "there is no frame to encode";
    return false;
  }
  const bool opaque = Opaque(frame);
  const auto height = static_cast<std::size_t>(frame.GetHeight());
  // libpng reads the rows through pointers; the frame's own rows are used
  // as they are (BGRA, converted by png_set_bgr and the filler strip).
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(frame.PixelAddress(0, static_cast<int32_t>(y)));
  }
  Sink sink{png, {}};
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (write == nullptr) {
    *error = "cannot start the PNG encoder";
    return false;
  }
  png_infop info = png_create_info_struct(write);
  // setjmp gives 0 on the direct call and nonzero after OnError's jump, so later libpng errors all
  // end in this cleanup. rows and sink are constructed before it, so a jump skips neither's
  // destructor.
  if (info == nullptr || setjmp(png_jmpbuf(write)) != 0) {
    png_destroy_write_struct(&write, info != nullptr ? &info : nullptr);
    png->clear();
    *error = "cannot encode the frame: " + (sink.message.empty() ? std::string("out of memory") : sink.message);
    return false;
  }
  png_set_write_fn(write, &sink, WriteBytes, Flush);
  png_set_compression_level(write, Z_BEST_SPEED);
  png_set_filter(write, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(write, info, static_cast<png_uint_32>(frame.GetWidth()), static_cast<png_uint_32>(frame.GetHeight()), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(write, info);
  png_set_bgr(write);
  if (opaque) png_set_filler(write, 0, PNG_FILLER_AFTER);
  png_write_image(write, rows.data());
  png_write_end(write, nullptr);
  png_destroy_write_struct(&write, &info);
  return true;
}

}  // namespace motes::host
