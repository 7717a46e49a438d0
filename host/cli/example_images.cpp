/*
 * Draws the example sprites pixel by pixel and writes them, with the backdrops, as PNG files.
 * WriteAll runs the whole job: it walks a table of backdrop functions, then draws the spark
 * frames, the puff and the built-in images into one reused bitmap. DrawSpark and DrawPuff size
 * that bitmap themselves and map pixel centres to -1 .. 1 on both axes, so their shapes follow
 * from the distance to the centre.
 */
#include "host/cli/example_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/cli/example_backdrops.h"
#include "host/cli/paint_canvas.h"
#include "host/io/png_io.h"
#include "host/scene/resource_images.h"

namespace motes::host {
namespace {

// Bytes lie in the order blue, green, red, alpha. The colour goes in as given, not multiplied by
// the alpha.
void Put(Bitmap* image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* p = image->PixelAddress(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = a;
}

// Clamps before scaling, so a sum above 1, such as red + white near a spark's centre, saturates at
// 255 instead of wrapping. 0.5 gives 127.5, rounded to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

void ExampleImages::DrawSpark(int frame, Bitmap* image) {
  constexpr int32_t kSide = kSparkSide;
  image->Create(kSide, kSide);
  // Divided by the length, not the length less one: a frame 8 would equal frame 0, so the sequence
  // loops without a doubled picture.
  const float phase = static_cast<float>(frame) / kSequenceLength;
  // The hue turns once over the sequence; the core breathes.
  const float hue = phase * 2.0f * std::numbers::pi_v<float>;
  const float red = 0.6f + 0.4f * std::cos(hue);
  // 2.1 radians is about a third of a turn, which spaces the three channels evenly. Frame 0 has
  // red 1.0, green and blue about 0.4.
  const float green = 0.6f + 0.4f * std::cos(hue - 2.1f);
  const float blue = 0.6f + 0.4f * std::cos(hue + 2.1f);
  // Runs from 0.55 to 0.9 of the half side (0.725 in frame 0); staying below 1 keeps the dot clear
  // of the border.
  const float radius = 0.55f + 0.35f * (0.5f + 0.5f * std::sin(hue));
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / (kSide / 2.0f) - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / (kSide / 2.0f) - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy) / radius;
      const float alpha = r >= 1.0f ? 0.0f : (1.0f - r * r) * (1.0f - r * r);
      const float white = std::max(0.0f, 1.0f - 2.5f * r);  // a hot centre
      Put(image, x, y, Byte(red + white), Byte(green + white), Byte(blue + white), Byte(alpha));
    }
  }
}

void ExampleImages::DrawPuff(Bitmap* image) {
  constexpr int32_t kSide = kPuffSide;
  image->Create(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / (kSide / 2.0f) - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / (kSide / 2.0f) - 1.0f;
      // Three octaves of noise make the billows; they also fray the edge,
      // which the radial falloff then takes to nothing before the border.
      const float n = 0.55f * ValueNoise(dx * 3.0f + 7.0f, dy * 3.0f + 3.0f) +
                      0.3f * ValueNoise(dx * 6.0f + 1.0f, dy * 6.0f + 11.0f) +
                      0.15f * ValueNoise(dx * 12.0f + 5.0f, dy * 12.0f + 2.0f);
      // Noise stretches the distance: at n = 0.5 the factor is 1.025 and the puff ends at about
      // 0.98 of the half side; a larger n pulls the edge inwards.
      const float r = std::sqrt(dx * dx + dy * dy) * (0.8f + 0.45f * n);
      const float body = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
      const float alpha = std::clamp(body * (0.45f + 0.9f * n), 0.0f, 1.0f);
      // A little darker where it is thin, as lit smoke is.
      const float shade = 0.82f + 0.18f * n;
      Put(image, x, y, Byte(shade), Byte(shade), Byte(shade), Byte(alpha));
    }
  }
}

bool ExampleImages::WriteAll(const std::string& folder, std::vector<std::string>* written, std::string* error) {
  // An empty folder stays empty, so the names are then relative to the current directory.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto write = [&](const std::string& name, const Bitmap& image) {
    std::string why;
    if (!PngIo::Write(prefix + name, image, &why)) {
      *error = prefix + name + ": " + why;
      return false;
    }
    // Listed only once the file is written. After a failure the earlier files stay on disk and in
    // the list.
    written->push_back(prefix + name);
    return true;
  };
  const struct {
    const char* name;
    Bitmap (*draw)();
  } backdrops[] = {
      {"night-town.png", &ExampleBackdrops::NightTown}, {"night-town-windows.png", &ExampleBackdrops::NightTownWindows},
      {"harbour.png", &ExampleBackdrops::Harbour},      {"harbour-windows.png", &ExampleBackdrops::HarbourWindows},
      {"workshop.png", &ExampleBackdrops::Workshop},    {"fountain-court.png", &ExampleBackdrops::FountainCourt},
      {"velvet.png", &ExampleBackdrops::Velvet},        {"heart.png", &ExampleBackdrops::Heart},
      {"nebula.png", &ExampleBackdrops::Nebula},
  };
  // Each picture is drawn when its turn comes and released before the next, so only one full frame
  // is held at a time.
  for (const auto& b : backdrops) {
    if (!write(b.name, b.draw())) return false;
  }
  Bitmap image;
  for (int i = 0; i < kSequenceLength; ++i) {
    DrawSpark(i, &image);
    char name[32];
    // Frames count from 0 but file names from 1: frame 0 becomes spark_01.png.
    std::snprintf(name, sizeof name, "spark_%02d.png", i + 1);
    if (!write(name, image)) return false;
  }
  DrawPuff(&image);
  if (!write("puff.png", image)) return false;
  for (const char* name : {"dot", "star", "flake"}) {
    ResourceImages::Make(name, kResourceSide, &image);
    if (!write(std::string(name) + ".png", image)) return false;
  }
  return true;
}

}  // namespace motes::host
