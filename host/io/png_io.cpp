#include "host/io/png_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <new>
#include <png.h>
#include <unistd.h>
#include <vector>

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
// what libpng takes is bounded by the file. On the way it gathers the
// chunks PngMetadata reports (header, pHYs, tRNS, text), each checked against
// its CRC; a damaged one is left out.
class ChunkCheck {
 public:
  ChunkCheck(uint64_t total, PngMetadata* metadata) : total_(total), metadata_(metadata) {}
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
        // Inside a chunk's data and CRC: skip to its end, keeping what is
        // gathered.
        const uint64_t skip = std::min<uint64_t>(next_ - offset_, size - i);
        if (gathering_) {
          chunk_.insert(chunk_.end(), bytes + i, bytes + i + skip);
          if (chunk_.size() == length_ + 4) Gathered();
        }
        offset_ += skip;
        i += static_cast<std::size_t>(skip);
        continue;
      }
      header_[headerBytes_++] = bytes[i++];
      ++offset_;
      if (headerBytes_ < 8) continue;
      headerBytes_ = 0;
      const uint64_t length =
          (uint64_t{header_[0]} << 24) | (uint64_t{header_[1]} << 16) | (uint64_t{header_[2]} << 8) | header_[3];
      // Data and CRC follow the header.
      if (length > 0x7fffffffu || offset_ + length + 4 > total_) return Fail();
      next_ = offset_ + length + 4;
      length_ = static_cast<std::size_t>(length);
      done_ = std::memcmp(header_ + 4, "IEND", 4) == 0;
      gathering_ = metadata_ != nullptr && Wanted();
      chunk_.clear();
    }
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  bool Is(const char* type) const { return std::memcmp(header_ + 4, type, 4) == 0; }
  bool Wanted() const {
    if (Is("IHDR") || Is("pHYs") || Is("tRNS")) return length_ <= 64;
    return (Is("tEXt") || Is("iTXt")) && length_ <= PngIo::kMaxTextChunk;
  }
  void Gathered() {
    gathering_ = false;
    const uint8_t* data = chunk_.data();
    uint32_t crc = libdeflate_crc32(0, header_ + 4, 4);
    crc = libdeflate_crc32(crc, data, length_);
    const uint8_t* stored = data + length_;
    if (crc != ((uint32_t{stored[0]} << 24) | (uint32_t{stored[1]} << 16) | (uint32_t{stored[2]} << 8) | stored[3])) {
      return;
    }
    try {
      Parse(data);
    } catch (const std::bad_alloc&) {
      // Text is a courtesy: without memory for it the pixels still decode.
    }
  }
  static uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  void Parse(const uint8_t* data) {
    if (Is("IHDR") && length_ == 13) {
      metadata_->alpha = data[9] == 4 || data[9] == 6;
    } else if (Is("tRNS")) {
      metadata_->alpha = true;
    } else if (Is("pHYs") && length_ == 9) {
      const uint32_t x = Be32(data), y = Be32(data + 4);
      if (x > 0 && y > 0) metadata_->pixelAspect = static_cast<double>(y) / x;
    } else if (Is("tEXt") || Is("iTXt")) {
      const auto* end = data + length_;
      const auto* nul = std::find(data, end, uint8_t{0});
      if (nul == data || nul == end) return;
      std::string keyword = Latin1ToUtf8(data, nul);
      const uint8_t* text = nul + 1;
      if (Is("tEXt")) {
        metadata_->text.emplace_back(std::move(keyword), Latin1ToUtf8(text, end));
        return;
      }
      // iTXt: compression flag and method, then language and translated
      // keyword, each ended by a zero; compressed text is not ours.
      if (end - text < 2 || text[0] != 0) return;
      const uint8_t* language = text + 2;
      const uint8_t* translated = std::find(language, end, uint8_t{0});
      if (translated == end) return;
      const uint8_t* value = std::find(translated + 1, end, uint8_t{0});
      if (value == end) return;
      metadata_->text.emplace_back(std::move(keyword), std::string(value + 1, end));
    }
  }
  static std::string Latin1ToUtf8(const uint8_t* begin, const uint8_t* end) {
    std::string out;
    for (const uint8_t* p = begin; p < end; ++p) {
      if (*p < 0x80) {
        out += static_cast<char>(*p);
      } else {
        out += static_cast<char>(0xc0 | (*p >> 6));
        out += static_cast<char>(0x80 | (*p & 0x3f));
      }
    }
    return out;
  }
  bool Fail() {
    failed_ = done_ = true;
    return false;
  }
  uint64_t total_;
  PngMetadata* metadata_;
  uint64_t offset_ = 0;
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  uint64_t next_ = 8;  // the first chunk follows the signature
  uint8_t header_[8] = {};
  int headerBytes_ = 0;
  std::size_t length_ = 0;
  bool gathering_ = false;
  std::vector<uint8_t> chunk_;  // the gathered chunk's data and CRC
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

// One compressor per thread and level, kept: allocating one costs more
// than compressing a small image.
libdeflate_compressor* Compressor(int level) {
  struct Kept {
    int level = -1;
    libdeflate_compressor* compressor = nullptr;
    ~Kept() {
      if (compressor != nullptr) libdeflate_free_compressor(compressor);
    }
  };
  thread_local Kept kept;
  if (kept.level != level || kept.compressor == nullptr) {
    if (kept.compressor != nullptr) libdeflate_free_compressor(kept.compressor);
    kept.compressor = libdeflate_alloc_compressor(level);
    kept.level = kept.compressor != nullptr ? level : -1;
  }
  return kept.compressor;
}

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Appends one chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<uint8_t>* png, const char type[4], const uint8_t* data, std::size_t size) {
  const std::size_t at = png->size();
  png->resize(at + 8 + size + 4);
  uint8_t* p = png->data() + at;
  PutBe32(p, static_cast<uint32_t>(size));
  std::memcpy(p + 4, type, 4);
  if (size > 0) std::memcpy(p + 8, data, size);
  PutBe32(p + 8 + size, libdeflate_crc32(0, p + 4, 4 + size));
}

void PutChunk(std::vector<uint8_t>* png, const char type[4], const std::string& data) {
  PutChunk(png, type, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::string Be32Text(uint32_t v) {
  uint8_t b[4];
  PutBe32(b, v);
  return std::string(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

std::pair<uint32_t, uint32_t> PngIo::AspectTerms(double value, uint32_t limit) {
  uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = value;
  for (int i = 0; i < 40; ++i) {
    const double whole = std::floor(x);
    if (whole > static_cast<double>(limit)) break;
    const auto a = static_cast<uint64_t>(whole);
    const uint64_t p2 = a * p1 + p0, q2 = a * q1 + q0;
    if (p2 > limit || q2 > limit) break;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    const double rest = x - whole;
    if (rest < 1e-12) break;
    x = 1.0 / rest;
  }
  if (p1 == 0 || q1 == 0) return {1, 1};
  return {static_cast<uint32_t>(p1), static_cast<uint32_t>(q1)};
}

namespace {

bool ValidKeyword(const std::string& keyword) {
  if (keyword.empty() || keyword.size() > 79 || keyword.front() == ' ' || keyword.back() == ' ') return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const auto c = static_cast<uint8_t>(keyword[i]);
    if (c < 32 || c > 126 || (c == ' ' && keyword[i + 1] == ' ')) return false;
  }
  return true;
}

// tEXt for plain ASCII values, iTXt (UTF-8) for the rest; a value is cut
// at a zero byte, which neither may hold.
void PutText(std::vector<uint8_t>* png, const std::string& keyword, const std::string& value) {
  const std::string text = value.substr(0, value.find('\0'));
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) {
    PutChunk(png, "tEXt", keyword + '\0' + text);
  } else {
    // Not compressed, no language, no translated keyword.
    PutChunk(png, "iTXt", keyword + std::string("\0\0\0\0\0", 5) + text);
  }
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = int{a} + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// PNG's five row filters of row `x` (previous row `up`, zeros for the
// first), `n` bytes of `bpp`-byte pixels, into out.
void Filter(int type, const uint8_t* x, const uint8_t* up, std::size_t n, std::size_t bpp, uint8_t* out) {
  switch (type) {
    case 0:
      std::memcpy(out, x, n);
      break;
    case 1:
      for (std::size_t i = 0; i < bpp; ++i) out[i] = x[i];
      for (std::size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - x[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - up[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(x[i] - (up[i] >> 1));
      for (std::size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - ((x[i - bpp] + up[i]) >> 1));
      break;
    default:
      for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(x[i] - up[i]);
      for (std::size_t i = bpp; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - Paeth(x[i - bpp], up[i], up[i - bpp]));
      break;
  }
}

// libpng's choice of filter: the smallest sum of the bytes read as signed.
uint64_t SignedSum(const uint8_t* p, std::size_t n) {
  uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i] < 128 ? p[i] : 256 - p[i];
  return sum;
}

bool Opaque(const Bitmap& image) {
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* p = image.PixelAddress(0, y);
    uint8_t all = 255;
    for (int32_t x = 0; x < image.GetWidth(); ++x) all &= p[4 * x + 3];
    if (all != 255) return false;
  }
  return true;
}

// The filtered rows, each a filter byte and its samples (RGB or RGBA).
void FilteredRows(const Bitmap& image, bool alpha, int compression, std::vector<uint8_t>* rows) {
  const auto width = static_cast<std::size_t>(image.GetWidth());
  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t n = width * bpp;
  rows->resize((n + 1) * static_cast<std::size_t>(image.GetHeight()));
  std::vector<uint8_t> previous(n, 0), current(n), trial(compression >= 4 ? n : 0);
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* bgra = image.PixelAddress(0, y);
    uint8_t* s = current.data();
    if (alpha) {
      for (std::size_t x = 0; x < width; ++x, bgra += 4, s += 4) {
        s[0] = bgra[2];
        s[1] = bgra[1];
        s[2] = bgra[0];
        s[3] = bgra[3];
      }
    } else {
      for (std::size_t x = 0; x < width; ++x, bgra += 4, s += 3) {
        s[0] = bgra[2];
        s[1] = bgra[1];
        s[2] = bgra[0];
      }
    }
    uint8_t* out = rows->data() + (n + 1) * static_cast<std::size_t>(y);
    // Filtering stored rows gains nothing; the fast levels take the one
    // cheap filter; the others the best of all five for the row.
    int type = compression == 0 ? 0 : 1;
    if (compression >= 4) {
      uint64_t best = UINT64_MAX;
      for (int t = 0; t < 5; ++t) {
        Filter(t, current.data(), previous.data(), n, bpp, trial.data());
        const uint64_t sum = SignedSum(trial.data(), n);
        if (sum < best) {
          best = sum;
          type = t;
        }
      }
    }
    out[0] = static_cast<uint8_t>(type);
    Filter(type, current.data(), previous.data(), n, bpp, out + 1);
    previous.swap(current);
  }
}

// sRGB's white point and primaries for cHRM, in units of 1/100000.
constexpr uint32_t kSrgbChromaticities[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
// The gamma readers without sRGB support use: 1/2.2, in 1/100000.
constexpr uint32_t kSrgbGamma = 45455;
// IDAT pieces of at most this many bytes (the format allows 2^31 - 1).
constexpr std::size_t kMaxIdat = std::size_t{1} << 30;

bool EncodeInto(const Bitmap& image, int compression, const PngMetadata& metadata, std::vector<uint8_t>* png,
                std::string* error) {
  for (const auto& [keyword, value] : metadata.text) {
    if (!ValidKeyword(keyword)) {
      *error = "cannot encode: '" + keyword + "' is not a PNG text keyword";
      return false;
    }
  }
  const bool alpha = metadata.alpha || !Opaque(image);
  std::vector<uint8_t> rows;
  FilteredRows(image, alpha, compression, &rows);
  libdeflate_compressor* compressor = Compressor(compression);
  if (compressor == nullptr) {
    *error = "cannot encode: out of memory";
    return false;
  }
  std::vector<uint8_t> deflated(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor, rows.data(), rows.size(), deflated.data(), deflated.size());
  if (size == 0) {
    *error = "cannot encode: compression failed";
    return false;
  }
  rows = std::vector<uint8_t>();  // freed before the file grows

  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png->reserve(size + 512);
  png->assign(kSignature, kSignature + 8);
  uint8_t header[13];
  PutBe32(header, static_cast<uint32_t>(image.GetWidth()));
  PutBe32(header + 4, static_cast<uint32_t>(image.GetHeight()));
  header[8] = 8;                             // bits per sample
  header[9] = alpha ? 6 : 2;                 // RGBA or RGB
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
  PutChunk(png, "IHDR", header, sizeof header);
  const uint8_t perceptual = 0;
  PutChunk(png, "sRGB", &perceptual, 1);
  PutChunk(png, "gAMA", Be32Text(kSrgbGamma));
  std::string chromaticities;
  for (uint32_t v : kSrgbChromaticities) chromaticities += Be32Text(v);
  PutChunk(png, "cHRM", chromaticities);
  if (metadata.pixelAspect > 0 && std::isfinite(metadata.pixelAspect)) {
    // Pixels per unit along x and y, unit unknown: their ratio y ÷ x is
    // the width of a pixel over its height.
    const auto [p, q] = PngIo::AspectTerms(metadata.pixelAspect);
    PutChunk(png, "pHYs", Be32Text(q) + Be32Text(p) + std::string(1, '\0'));
  }
  for (const auto& [keyword, value] : metadata.text) PutText(png, keyword, value);
  for (std::size_t at = 0; at < size; at += kMaxIdat) {
    PutChunk(png, "IDAT", deflated.data() + at, std::min(kMaxIdat, size - at));
  }
  PutChunk(png, "IEND", nullptr, 0);
  return true;
}

}  // namespace

bool PngIo::Read(InputFile& file, const PixelTarget& target, std::string* error, PngMetadata* metadata) {
  if (metadata != nullptr) *metadata = PngMetadata();
  // One pass over the file's chunk headers before libpng sees it.
  ChunkCheck check(static_cast<uint64_t>(std::max<int64_t>(file.Size(), 0)), metadata);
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

bool PngIo::Read(const std::string& path, Bitmap* image, std::string* error, PngMetadata* metadata) {
  image->Create(0, 0);
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) {
    *error = "cannot open the image: " + why;
    return false;
  }
  if (!Read(file, OwnedTarget(image), error, metadata)) {
    image->Create(0, 0);
    return false;
  }
  return true;
}

bool PngIo::Decode(const void* data, std::size_t size, Bitmap* image, std::string* error, PngMetadata* metadata) {
  image->Create(0, 0);
  if (metadata != nullptr) *metadata = PngMetadata();
  ChunkCheck check(size, metadata);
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

const std::string* PngMetadata::Text(const std::string& keyword) const {
  for (const auto& [key, value] : text) {
    if (key == keyword) return &value;
  }
  return nullptr;
}

bool PngIo::Encode(const Bitmap& image, int compression, const PngMetadata& metadata, std::vector<uint8_t>* png,
                   std::string* error) {
  png->clear();
  if (image.GetBits() == nullptr || image.GetWidth() < 1 || image.GetHeight() < 1) {
    *error = "there is no image to write";
    return false;
  }
  bool ok = false;
  try {
    ok = EncodeInto(image, std::clamp(compression, kMinCompression, kMaxCompression), metadata, png, error);
  } catch (const std::bad_alloc&) {
    *error = "cannot encode: out of memory";
  }
  if (!ok) png->clear();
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
                  int compression, const PngMetadata& metadata) {
  // Encoded before the temporary is made, so an image that cannot be
  // encoded leaves nothing to clean up.
  std::vector<uint8_t> png;
  if (!Encode(image, compression, metadata, &png, error)) return false;
  return WriteEncoded(path, png, error, notice);
}

}  // namespace motes::host
