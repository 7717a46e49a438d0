#include "host/cli/example_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/io/png_io.h"
#include "host/scene/resource_images.h"

namespace motes::host {
namespace {

void Put(Bitmap* image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* p = image->PixelAddress(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = a;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The landscape's size and its houses.
constexpr int32_t kLandscapeWidth = 360, kLandscapeHeight = 240;
struct House {
  int32_t left, right, top;
};
constexpr House kHouses[] = {{40, 100, 150}, {150, 190, 170}, {230, 320, 140}};

// Whether a pixel of house `h` is one of its lit windows: 8 × 8 pixels in
// every cell of 20 × 24, none in the bottom 12 rows.
bool LitWindow(const House& h, int32_t x, int32_t y) {
  const int32_t wx = (x - h.left) % 20, wy = (y - h.top) % 24;
  return wx >= 6 && wx < 14 && wy >= 8 && wy < 16 && y < kLandscapeHeight - 12;
}

// Smooth value noise in [0, 1]: hashed lattice values, eased between.
float ValueNoise(float x, float y) {
  const auto lattice = [](int32_t i, int32_t j) {
    uint32_t h = static_cast<uint32_t>(i) * 0x8da6b343U ^ static_cast<uint32_t>(j) * 0xd8163841U;
    h ^= h >> 13;
    h *= 0x85ebca6bU;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffU) / 65535.0f;
  };
  const float fx = std::floor(x), fy = std::floor(y);
  const auto i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
  const float u = x - fx, v = y - fy;
  const float su = u * u * (3.0f - 2.0f * u), sv = v * v * (3.0f - 2.0f * v);
  const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * su;
  const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * su;
  return top + (bottom - top) * sv;
}

}  // namespace

void ExampleImages::DrawMask(Bitmap* image) {
  constexpr int32_t kW = 240, kH = 160;
  image->Create(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      // The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y up, about 1.3
      // units tall, centred in the image.
      const float u = (static_cast<float>(x) - kW / 2.0f) / (kH * 0.36f);
      const float v = -(static_cast<float>(y) - kH * 0.52f) / (kH * 0.36f);
      const float q = u * u + v * v - 1.0f;
      const bool lit = q * q * q - u * u * v * v * v <= 0.0f;
      const uint8_t c = lit ? 255 : 0;
      Put(image, x, y, c, c, c, 255);
    }
  }
}

void ExampleImages::DrawSpark(int frame, Bitmap* image) {
  constexpr int32_t kSide = 32;
  image->Create(kSide, kSide);
  const float phase = static_cast<float>(frame) / kSequenceLength;
  // The hue turns once over the sequence; the core breathes.
  const float hue = phase * 2.0f * std::numbers::pi_v<float>;
  const float red = 0.6f + 0.4f * std::cos(hue);
  const float green = 0.6f + 0.4f * std::cos(hue - 2.1f);
  const float blue = 0.6f + 0.4f * std::cos(hue + 2.1f);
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

void ExampleImages::DrawLandscape(Bitmap* image) {
  constexpr int32_t kW = kLandscapeWidth, kH = kLandscapeHeight;
  image->Create(kW, kH);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const float fy = static_cast<float>(y) / kH;
      // Night sky: deep blue at the top to a lighter blue at the horizon.
      float r = 0.05f + 0.15f * fy, g = 0.08f + 0.22f * fy, b = 0.25f + 0.35f * fy;
      const float hill = kH * 0.78f - 18.0f * std::sin(static_cast<float>(x) * 0.021f) -
                         9.0f * std::sin(static_cast<float>(x) * 0.057f + 1.0f);
      if (static_cast<float>(y) >= hill) {
        r = 0.10f, g = 0.22f, b = 0.12f;
      }
      for (const House& h : kHouses) {
        if (x >= h.left && x < h.right && y >= h.top) {
          r = 0.55f, g = 0.30f, b = 0.22f;
          if (LitWindow(h, x, y)) r = 0.95f, g = 0.85f, b = 0.45f;
        }
      }
      Put(image, x, y, Byte(r), Byte(g), Byte(b), 255);
    }
  }
}

void ExampleImages::DrawWindows(Bitmap* image) {
  image->Create(kLandscapeWidth, kLandscapeHeight);
  for (int32_t y = 0; y < kLandscapeHeight; ++y) {
    for (int32_t x = 0; x < kLandscapeWidth; ++x) {
      bool lit = false;
      for (const House& h : kHouses) lit = lit || (x >= h.left && x < h.right && y >= h.top && LitWindow(h, x, y));
      const uint8_t c = lit ? 255 : 0;
      Put(image, x, y, c, c, c, 255);
    }
  }
}

void ExampleImages::DrawPuff(Bitmap* image) {
  constexpr int32_t kSide = 96;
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
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto write = [&](const std::string& name, const Bitmap& image) {
    std::string why;
    if (!PngIo::Write(prefix + name, image, &why)) {
      *error = prefix + name + ": " + why;
      return false;
    }
    written->push_back(prefix + name);
    return true;
  };
  Bitmap image;
  DrawMask(&image);
  if (!write("mask.png", image)) return false;
  for (int i = 0; i < kSequenceLength; ++i) {
    DrawSpark(i, &image);
    char name[32];
    std::snprintf(name, sizeof name, "spark_%02d.png", i + 1);
    if (!write(name, image)) return false;
  }
  DrawLandscape(&image);
  if (!write("landscape.png", image)) return false;
  DrawWindows(&image);
  if (!write("windows.png", image)) return false;
  DrawPuff(&image);
  if (!write("puff.png", image)) return false;
  for (const char* name : {"dot", "star", "flake"}) {
    ResourceImages::Make(name, 32, &image);
    if (!write(std::string(name) + ".png", image)) return false;
  }
  return true;
}

}  // namespace motes::host
