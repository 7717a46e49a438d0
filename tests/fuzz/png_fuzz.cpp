// Input: the bytes of a PNG file. Decoded by PngIo from memory and, through
// a file, by PngIo::Read (both must agree, the chunks they gather too); a
// decoded image is encoded again with what was gathered (the texts
// PngIo refuses dropped), written through PngIo::Write (atomic, nothing
// left behind) and read back, and must keep every byte and every text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/io/png_io.h"
#include "model/bitmap.h"

namespace {

using motes::Bitmap;
using motes::host::PngIo;
using motes::host::PngMetadata;

// Aborting turns a broken expectation into a crash, which libFuzzer reports together with the
// input that caused it.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "png_fuzz: %s\n", what.c_str());
  std::abort();
}

// A folder of this process's own for the files.
const std::string& Folder() {
  static const std::string folder = [] {
    std::error_code ec;
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    const std::filesystem::path mine = base / ("motes_png_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mine, ec);
    return mine.string();
  }();
  return folder;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  // Four bytes a pixel. Rows are compared one by one through PixelAddress, so bytes between rows,
  // if a bitmap has them, do not count as a difference.
  const auto row = static_cast<std::size_t>(a.GetWidth()) * 4;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), row) != 0) return false;
  }
  return true;
}

void WriteBytes(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write " + path);
  // An empty input skips the write, but opening with "wb" has already emptied the file, so Read
  // meets the same zero bytes as Decode.
  if (size != 0 && std::fwrite(data, 1, size, file) != size) Fail("cannot write " + path);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bitmap decoded;
  std::string why;
  PngMetadata gathered;
  const bool ok = PngIo::Decode(data, size, &decoded, &why, &gathered);
  if (ok && (decoded.GetWidth() < 1 || decoded.GetHeight() < 1 || decoded.GetWidth() > PngIo::kMaxSide ||
             int64_t{decoded.GetWidth()} * decoded.GetHeight() > PngIo::kMaxPixels)) {
    Fail("a decoded image outside the limits");
  }
  if (!ok && (decoded.GetBits() != nullptr || why.empty())) Fail("a failed decode leaves an image or no reason");

  const std::string input = Folder() + "/input.png";
  WriteBytes(input, data, size);
  Bitmap read;
  PngMetadata readGathered;
  if (PngIo::Read(input, &read, &why, &readGathered) != ok) Fail("reading the file and decoding its bytes disagree");
  if (ok && !SamePixels(read, decoded)) Fail("reading the file and decoding its bytes give other pixels");
  if (ok && readGathered.text != gathered.text) Fail("reading the file and decoding its bytes give other texts");
  if (!ok) return 0;

  // The texts our writer takes: keywords it accepts, values without a zero.
  PngMetadata kept;
  kept.pixelAspect = gathered.pixelAspect;
  for (const auto& [keyword, value] : gathered.text) {
    std::vector<uint8_t> probe;
    PngMetadata one;
    one.text = {{keyword, value}};
    Bitmap pixel;
    pixel.Create(1, 1);
    if (value.find('\0') == std::string::npos && PngIo::Encode(pixel, 0, one, &probe, &why)) {
      kept.text.emplace_back(keyword, value);
    }
  }
  const std::string output = Folder() + "/output.png";
  if (!PngIo::Write(output, decoded, &why, nullptr, PngIo::kDefaultCompression, kept)) {
    Fail("cannot write a decoded image: " + why);
  }
  Bitmap back;
  PngMetadata backGathered;
  if (!PngIo::Read(output, &back, &why, &backGathered)) Fail("cannot read back a written image: " + why);
  if (!SamePixels(back, decoded)) Fail("an image written and read back changes");
  if (backGathered.text != kept.text) Fail("the texts written and read back change");
  std::error_code ec;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
    (void)entry;
    ++files;
  }
  if (files != 2) Fail("a write left a temporary behind");
  return 0;
}
