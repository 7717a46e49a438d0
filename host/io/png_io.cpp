#include "host/io/png_io.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/io/interrupt_guard.h"

namespace motes::host {
namespace {

std::string Reason(const png_image& image, const char* fallback) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string(fallback);
}

}  // namespace

bool PngIo::Read(const std::string& path, Bitmap* image, std::string* error) {
  image->Create(0, 0);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::string("cannot open the image: ") + std::strerror(errno);
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&png, file) == 0) {
    *error = "not a readable PNG image (" + Reason(png, "unknown format") + ")";
    png_image_free(&png);
    std::fclose(file);
    return false;
  }
  if (png.width < 1 || png.height < 1 || png.width > static_cast<uint32_t>(kMaxSide) ||
      png.height > static_cast<uint32_t>(kMaxSide) ||
      static_cast<int64_t>(png.width) * png.height > kMaxPixels) {
    *error = "the image is too large (" + std::to_string(png.width) + " x " +
             std::to_string(png.height) + ")";
    png_image_free(&png);
    std::fclose(file);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  if (!image->Create(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height))) {
    *error = "out of memory for the image";
    png_image_free(&png);
    std::fclose(file);
    return false;
  }
  const int ok = png_image_finish_read(&png, nullptr, image->GetBits(), image->GetStride(), nullptr);
  std::fclose(file);
  if (ok == 0) {
    *error = "the PNG data is damaged (" + Reason(png, "decoding failed") + ")";
    png_image_free(&png);
    image->Create(0, 0);
    return false;
  }
  png_image_free(&png);
  return true;
}

bool PngIo::Write(const std::string& path, const Bitmap& image, std::string* error) {
  if (image.GetBits() == nullptr) {
    *error = "there is no image to write";
    return false;
  }
  const std::string temporary = path + ".part";
  InterruptGuard::Writing(temporary);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    InterruptGuard::Done();
    *error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<uint32_t>(image.GetWidth());
  png.height = static_cast<uint32_t>(image.GetHeight());
  png.format = PNG_FORMAT_BGRA;
  const int ok = png_image_write_to_stdio(&png, file, 0, image.GetBits(), image.GetStride(), nullptr);
  const std::string why = Reason(png, "encoding failed");
  png_image_free(&png);
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (ok == 0 || !flushed || !closed) {
    *error = ok == 0 ? "cannot encode " + path + ": " + why
                     : "cannot write " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    InterruptGuard::Done();
    return false;
  }
  const bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!renamed) {
    *error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
  }
  InterruptGuard::Done();
  return renamed;
}

}  // namespace motes::host
