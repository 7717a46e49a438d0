// Encoding a rendered frame, the two costs a render pays per frame besides
// drawing it:
//  - PNG: ours (our filters, libdeflate, RGB for an opaque frame) at each
//    level the command line offers, against libpng with zlib at its own
//    levels (its default filter choice from level 4 on, Sub below, as the
//    host used it), each writing the same frame. Both sides are checked to
//    decode to the frame's exact pixels before anything is timed; the
//    counters give the file sizes.
//  - the preview's WebP picture: the frame scaled to the preview's size and
//    encoded at each WebP method, same quality; the counter gives the size.
// Frames: frame 20 of bench/scenes/hd_100k (100,000 sprites, 1080p) and of
// bench/scenes/hd_1k (1,000 sprites over a gradient, 1080p), and frame 60
// of examples/all-effects, rendered once through the reference host.
#include <benchmark/benchmark.h>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <png.h>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

#include "bench/built_module.h"
#include "bench/ratio_reporter.h"
#include "host/io/png_io.h"
#include "host/render/preview_writer.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

struct FrameFile {
  std::string path;
  int32_t frame;
};

const std::map<std::string, FrameFile>& Frames() {
  static const std::map<std::string, FrameFile> frames = {
      {"hd_100k", {MOTES_SOURCE_DIR "/bench/scenes/hd_100k.xml", 20}},
      {"hd_1k", {MOTES_SOURCE_DIR "/bench/scenes/hd_1k.xml", 20}},
      {"all_effects", {MOTES_SOURCE_DIR "/examples/all-effects.xml", 60}},
  };
  return frames;
}

// The frame, rendered once and kept.
const Bitmap* Frame(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Bitmap>> made;
  auto& kept = made[name];
  if (!kept) {
    RenderHost host;
    Scene scene(bench::BuiltModule(), host);
    Diagnostic problem;
    const FrameFile& file = Frames().at(name);
    if (!scene.LoadFile(file.path, &problem)) return nullptr;
    Renderer renderer(scene, host);
    if (!renderer.Prepare()) return nullptr;
    Seeker seeker(scene, host, renderer);
    seeker.SeekTo(file.frame);
    seeker.Render(file.frame);
    kept = std::make_unique<Bitmap>();
    if (!kept->CopyFrom(host.Frame())) return nullptr;
  }
  return kept.get();
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<std::size_t>(a.GetWidth()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

// The peer: libpng and zlib, the frame as RGBA rows (libpng drops nothing
// itself), its filters and level as the host set them before libdeflate.
struct Sink {
  std::vector<uint8_t>* png;
};
void Append(png_structp writer, png_bytep bytes, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(writer));
  sink->png->insert(sink->png->end(), bytes, bytes + size);
}
void NoFlush(png_structp) {}

bool ZlibRows(png_structp writer, png_infop info, const Bitmap& image, int level, Sink* sink, bool rgb) {
  if (setjmp(png_jmpbuf(writer))) return false;
  png_set_write_fn(writer, sink, &Append, &NoFlush);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
               rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer, level);
  png_set_filter(writer, PNG_FILTER_TYPE_BASE, level <= 3 ? PNG_FILTER_SUB : PNG_ALL_FILTERS);
  png_set_compression_buffer_size(writer, 1 << 17);
  png_write_info(writer, info);
  png_set_bgr(writer);
  // An opaque frame goes out as RGB, like ours: libpng strips the fourth byte.
  if (rgb) png_set_filler(writer, 0, PNG_FILLER_AFTER);
  for (int32_t y = 0; y < image.GetHeight(); ++y) png_write_row(writer, image.PixelAddress(0, y));
  png_write_end(writer, info);
  return true;
}

bool ZlibEncode(const Bitmap& image, int level, std::vector<uint8_t>* png) {
  png->clear();
  Sink sink{png};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(writer);
  const bool ok = ZlibRows(writer, info, image, level, &sink, true);
  png_destroy_write_struct(&writer, &info);
  return ok;
}

void Png(benchmark::State& state, const std::string& name, bool ours) {
  const Bitmap* frame = Frame(name);
  if (frame == nullptr) {
    state.SkipWithError("cannot render the frame");
    return;
  }
  const auto level = static_cast<int>(state.range(0));
  std::vector<uint8_t> png;
  std::string why;
  const auto encode = [&] { return ours ? PngIo::Encode(*frame, level, &png, &why) : ZlibEncode(*frame, level, &png); };
  Bitmap back;
  if (!encode() || !PngIo::Decode(png.data(), png.size(), &back, &why) || !SamePixels(back, *frame)) {
    state.SkipWithError("the file does not decode to the frame");
    return;
  }
  for (auto _ : state) {
    encode();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["KB"] = static_cast<double>(png.size()) / 1000.0;
}

// PSNR in dB of a preview picture against the frame scaled as the encoder
// scales it (WebP's own rescaler, before any loss), over red, green, blue.
double PicturePsnr(const Bitmap& frame, int32_t width, int32_t height, const std::vector<uint8_t>& webp) {
  WebPPicture scaled;
  if (!WebPPictureInit(&scaled)) return 0;
  scaled.use_argb = 1;
  scaled.width = frame.GetWidth();
  scaled.height = frame.GetHeight();
  if (!WebPPictureImportBGRA(&scaled, frame.GetBits(), frame.GetStride()) ||
      !WebPPictureRescale(&scaled, width, height)) {
    WebPPictureFree(&scaled);
    return 0;
  }
  int w = 0, h = 0;
  uint8_t* decoded = WebPDecodeBGRA(webp.data(), webp.size(), &w, &h);
  double sum = 0;
  for (int32_t y = 0; decoded != nullptr && y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t argb = scaled.argb[y * scaled.argb_stride + x];
      const uint8_t* d = decoded + (static_cast<std::size_t>(y) * w + x) * 4;
      for (int c = 0; c < 3; ++c) {
        const double e = static_cast<double>(d[c]) - static_cast<double>((argb >> (8 * c)) & 0xff);
        sum += e * e;
      }
    }
  }
  WebPFree(decoded);
  WebPPictureFree(&scaled);
  const double mse = sum / (3.0 * width * height);
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

void Webp(benchmark::State& state, const std::string& name) {
  const Bitmap* frame = Frame(name);
  if (frame == nullptr) {
    state.SkipWithError("cannot render the frame");
    return;
  }
  int32_t width = 0, height = 0;
  PreviewWriter::Size(frame->GetWidth(), frame->GetHeight(), &width, &height);
  std::string why;
  const auto method = static_cast<int>(state.range(0));
  std::vector<uint8_t> webp;
  for (auto _ : state) {
    if (!PreviewWriter::EncodePicture(*frame, width, height, method, &webp, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.counters["KB"] = static_cast<double>(webp.size()) / 1000.0;
  state.counters["PSNR"] = PicturePsnr(*frame, width, height, webp);
}

void Register() {
  for (const auto& [name, file] : Frames()) {
    const std::string scene = name;
    bench::AddMinStatistic(benchmark::RegisterBenchmark(("png_libdeflate/" + scene).c_str(),
                                                        [scene](benchmark::State& s) { Png(s, scene, true); }))
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->Arg(4)
        ->Arg(6)
        ->Arg(9)
        ->Arg(12)
        ->Unit(benchmark::kMillisecond);
    bench::AddMinStatistic(benchmark::RegisterBenchmark(("png_zlib/" + scene).c_str(),
                                                        [scene](benchmark::State& s) { Png(s, scene, false); }))
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->Arg(4)
        ->Arg(6)
        ->Arg(9)
        ->Unit(benchmark::kMillisecond);
    bench::AddMinStatistic(benchmark::RegisterBenchmark(("webp_method/" + scene).c_str(),
                                                        [scene](benchmark::State& s) { Webp(s, scene); }))
        ->DenseRange(0, 6)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace motes::host

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  motes::host::Register();
  motes::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Like for like: our level 2 (the default) against zlib's level 2 (the
  // host's old default) and the zlib level nearest in size.
  for (const auto& [name, file] : motes::host::Frames()) {
    for (int level : {1, 2, 6}) {
      const double ours = reporter.Time("png_libdeflate/" + name + "/" + std::to_string(level));
      const double zlib = reporter.Time("png_zlib/" + name + "/" + std::to_string(level));
      if (ours > 0 && zlib > 0) {
        std::printf("png %s level %d: libdeflate %.1f ms, zlib %.1f ms (%.2fx)\n", name.c_str(), level, ours, zlib,
                    zlib / ours);
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
