#include "host/io/png_io.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>

#include "host/io/errno_text.h"
#include "host/io/input_file.h"
#include "host/io/output_file.h"

namespace motes::host {
namespace {

std::string Reason(const png_image& image, const char* fallback) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string(fallback);
}

// Frees the simplified API's state on every path out.
class PngImage {
 public:
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  png_image* operator->() { return &image_; }
  png_image& operator*() { return image_; }

 private:
  png_image image_;
};

// Walks the chunk structure (length, type, data, CRC) of `total` bytes fed
// in pieces, and finds whether any chunk says it is longer than what is
// left of the file. libpng takes a chunk's memory as its length says before
// it reads the data, so a few bytes declaring a chunk of 2 GiB would have
// it ask for 2 GiB; with every length checked against the real size first,
// what libpng takes is bounded by the file.
class ChunkCheck {
 public:
  explicit ChunkCheck(uint64_t total) : total_(total) {}
  // False as soon as a chunk runs past the end.
  bool Feed(const uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && !done_;) {
      if (offset_ < 8) {
        // Not a PNG at all: libpng says so itself.
        if (bytes[i] != kSignature[offset_]) done_ = true;
        ++offset_;
        ++i;
        continue;
      }
      if (offset_ < next_) {
        // Inside a chunk's data (or the signature): skip to its end.
        const uint64_t skip = std::min<uint64_t>(next_ - offset_, size - i);
        offset_ += skip;
        i += static_cast<std::size_t>(skip);
        continue;
      }
      header_[headerBytes_++] = bytes[i++];
      ++offset_;
      if (headerBytes_ < 8) continue;
      headerBytes_ = 0;
      const uint64_t length = (uint64_t{header_[0]} << 24) | (uint64_t{header_[1]} << 16) |
                              (uint64_t{header_[2]} << 8) | header_[3];
      // Data and CRC follow the header.
      if (length > 0x7fffffffu || offset_ + length + 4 > total_) return Fail();
      next_ = offset_ + length + 4;
      done_ = std::memcmp(header_ + 4, "IEND", 4) == 0;
    }
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  bool Fail() {
    failed_ = done_ = true;
    return false;
  }
  uint64_t total_;
  uint64_t offset_ = 0;
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  uint64_t next_ = 8;  // the first chunk follows the signature
  uint8_t header_[8] = {};
  int headerBytes_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

constexpr const char kChunkPastEnd[] = "the PNG data is damaged (a chunk runs past the end of the file)";

// After begin_read: checks the size, asks the target for memory and
// decodes into it.
bool Finish(PngImage& png, const PngIo::PixelTarget& target, std::string* error) {
  if (png->width < 1 || png->height < 1 || png->width > static_cast<uint32_t>(PngIo::kMaxSide) ||
      png->height > static_cast<uint32_t>(PngIo::kMaxSide) ||
      static_cast<int64_t>(png->width) * png->height > PngIo::kMaxPixels) {
    *error = "the image is too large (" + std::to_string(png->width) + " x " + std::to_string(png->height) + ")";
    return false;
  }
  png->format = PNG_FORMAT_BGRA;
  const auto width = static_cast<int32_t>(png->width);
  const auto height = static_cast<int32_t>(png->height);
  int32_t stride = 0;
  uint8_t* bits = target(width, height, &stride, error);
  if (bits == nullptr) return false;
  if (png_image_finish_read(&*png, nullptr, bits, stride, nullptr) == 0) {
    *error = "the PNG data is damaged (" + Reason(*png, "decoding failed") + ")";
    return false;
  }
  return true;
}

// A target that makes `image` an owned image of the size.
PngIo::PixelTarget OwnedTarget(Bitmap* image) {
  return [image](int32_t width, int32_t height, int32_t* stride, std::string* error) -> uint8_t* {
    if (!image->Create(width, height)) {
      *error = "out of memory for the image";
      return nullptr;
    }
    *stride = image->GetStride();
    return image->GetBits();
  };
}

// Where Encode's bytes go, and what stopped it.
struct EncodeTarget {
  std::vector<uint8_t>* png;
  std::string message;
  bool outOfMemory;
};

void EncodeFailed(png_structp writer, png_const_charp message) {
  auto* target = static_cast<EncodeTarget*>(png_get_error_ptr(writer));
  if (target->message.empty()) {
    try {
      target->message = message != nullptr ? message : "";
    } catch (...) {
      target->outOfMemory = true;
    }
  }
  png_longjmp(writer, 1);
}

void EncodeWarning(png_structp, png_const_charp) {}

void AppendEncoded(png_structp writer, png_bytep bytes, png_size_t size) {
  auto* target = static_cast<EncodeTarget*>(png_get_io_ptr(writer));
  try {
    target->png->insert(target->png->end(), bytes, bytes + size);
  } catch (...) {
    target->outOfMemory = true;
  }
  // Outside the handler: the long jump must not leave a catch block.
  if (target->outOfMemory) png_error(writer, "out of memory");
}

void FlushNothing(png_structp) {}

// The rows through libpng. Only plain values live in this frame, so that
// the long jump of a libpng error skips no destructor.
bool EncodeRows(png_structp writer, png_infop info, const Bitmap& image, int compression) {
  if (setjmp(png_jmpbuf(writer))) return false;
  auto* target = static_cast<EncodeTarget*>(png_get_error_ptr(writer));
  png_set_write_fn(writer, target, &AppendEncoded, &FlushNothing);
  const auto width = static_cast<png_uint_32>(image.GetWidth());
  const auto height = static_cast<png_uint_32>(image.GetHeight());
  png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer, compression);
  // Filtering stored rows gains nothing; the fast levels take the one cheap
  // filter; the others libpng's own choice per row among all five.
  png_set_filter(writer, PNG_FILTER_TYPE_BASE,
                 compression == 0 ? PNG_FILTER_NONE : compression <= 3 ? PNG_FILTER_SUB : PNG_ALL_FILTERS);
  // Fewer, larger pieces handed to AppendEncoded.
  png_set_compression_buffer_size(writer, 1 << 17);
  png_write_info(writer, info);
  png_set_bgr(writer);  // our pixels are blue, green, red, alpha
  for (png_uint_32 y = 0; y < height; ++y) {
    png_write_row(writer, image.PixelAddress(0, static_cast<int32_t>(y)));
  }
  png_write_end(writer, info);
  return true;
}

}  // namespace

bool PngIo::Read(InputFile& file, const PixelTarget& target, std::string* error) {
  // One pass over the file's chunk headers before libpng sees it.
  ChunkCheck check(static_cast<uint64_t>(std::max<int64_t>(file.Size(), 0)));
  std::vector<uint8_t> block(64 << 10);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(file.Descriptor(), block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read the image: " + ErrnoText::Of(errno);
      return false;
    }
    if (n == 0 || !check.Feed(block.data(), static_cast<std::size_t>(n))) break;
    at += n;
  }
  if (check.Failed()) {
    *error = kChunkPastEnd;
    return false;
  }
  std::FILE* stream = file.Stream();
  if (stream == nullptr) {
    *error = "cannot read the image: " + ErrnoText::Of(errno);
    return false;
  }
  PngImage png;
  if (png_image_begin_read_from_stdio(&*png, stream) == 0) {
    *error = "not a readable PNG image (" + Reason(*png, "unknown format") + ")";
    return false;
  }
  return Finish(png, target, error);
}

bool PngIo::Read(const std::string& path, Bitmap* image, std::string* error) {
  image->Create(0, 0);
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) {
    *error = "cannot open the image: " + why;
    return false;
  }
  if (!Read(file, OwnedTarget(image), error)) {
    image->Create(0, 0);
    return false;
  }
  return true;
}

bool PngIo::Decode(const void* data, std::size_t size, Bitmap* image, std::string* error) {
  image->Create(0, 0);
  ChunkCheck check(size);
  if (!check.Feed(static_cast<const uint8_t*>(data), size)) {
    *error = kChunkPastEnd;
    return false;
  }
  PngImage png;
  if (png_image_begin_read_from_memory(&*png, data, size) == 0) {
    *error = "not a readable PNG image (" + Reason(*png, "unknown format") + ")";
    return false;
  }
  if (!Finish(png, OwnedTarget(image), error)) {
    image->Create(0, 0);
    return false;
  }
  return true;
}

bool PngIo::Encode(const Bitmap& image, int compression, std::vector<uint8_t>* png, std::string* error) {
  png->clear();
  if (image.GetBits() == nullptr || image.GetWidth() < 1 || image.GetHeight() < 1) {
    *error = "there is no image to write";
    return false;
  }
  EncodeTarget target{png, {}, false};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, &EncodeFailed, &EncodeWarning);
  png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
  const bool ok = info != nullptr && EncodeRows(writer, info, image, std::clamp(compression, kMinCompression, kMaxCompression));
  png_destroy_write_struct(writer != nullptr ? &writer : nullptr, info != nullptr ? &info : nullptr);
  if (!ok) {
    png->clear();
    *error = target.outOfMemory || writer == nullptr || info == nullptr
                 ? std::string("cannot encode: out of memory")
                 : "cannot encode: " + (target.message.empty() ? std::string("encoding failed") : target.message);
  }
  return ok;
}

bool PngIo::Encode(const Bitmap& image, std::FILE* stream, std::string* error, int compression) {
  std::vector<uint8_t> png;
  if (!Encode(image, compression, &png, error)) return false;
  errno = 0;
  if (std::fwrite(png.data(), 1, png.size(), stream) != png.size()) {
    *error = "cannot write: " + ErrnoText::Of(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool PngIo::WriteEncoded(const std::string& path, const std::vector<uint8_t>& png, std::string* error,
                         std::string* notice) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  if (notice != nullptr) *notice = file.Notice();
  return file.Write(png.data(), png.size(), error) && file.Commit(error);
}

bool PngIo::Write(const std::string& path, const Bitmap& image, std::string* error, std::string* notice,
                  int compression) {
  // Encoded before the temporary is made, so an image that cannot be
  // encoded leaves nothing to clean up.
  std::vector<uint8_t> png;
  if (!Encode(image, compression, &png, error)) return false;
  return WriteEncoded(path, png, error, notice);
}

}  // namespace motes::host
