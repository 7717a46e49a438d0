#include "host/scene/resource_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace motes::host {
namespace {

// Coverage functions take coordinates in [-1, 1] (the image's half side is
// 1) and give an alpha in [0, 1].
using Coverage = float (*)(float x, float y);

float SmoothStep(float edge0, float edge1, float v) {
  const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Dot(float x, float y) {
  const float r2 = x * x + y * y;
  if (r2 >= 1.0f) return 0.0f;
  const float f = 1.0f - r2;
  return f * f;
}

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0.0f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

bool InsideStar(float x, float y) {
  // Ten corners alternating between the outer and the inner radius, the
  // first point straight up (screen y grows downwards).
  constexpr float kOuter = 0.92f, kInner = 0.40f;
  float vx[10], vy[10];
  for (int i = 0; i < 10; ++i) {
    const float r = (i % 2 == 0) ? kOuter : kInner;
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 5.0f;
    vx[i] = r * std::sin(a);
    vy[i] = -r * std::cos(a);
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]) {
      inside = !inside;
    }
  }
  return inside;
}

float Star(float x, float y) {
  // 4 x 4 samples per pixel are taken by the caller's supersampling; the
  // glow adds a soft halo so that small stars still read as light.
  const float body = InsideStar(x, y) ? 1.0f : 0.0f;
  const float glow = 0.35f * Dot(x, y);
  return std::max(body, glow);
}

float Flake(float x, float y) {
  constexpr float kArm = 0.88f;                // arm length
  constexpr float kBranchAt = 0.5f;            // where the side branches start
  constexpr float kBranch = 0.3f;              // side branch length
  constexpr float kHalfWidth = 0.06f;          // half thickness of every stroke
  float d = std::sqrt(x * x + y * y) - 0.12f;  // a small hub
  for (int k = 0; k < 6; ++k) {
    const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 3.0f;
    const float ux = std::sin(a), uy = -std::cos(a);
    d = std::min(d, SegmentDistance(x, y, 0.0f, 0.0f, kArm * ux, kArm * uy));
    const float bx = kBranchAt * ux, by = kBranchAt * uy;
    for (int side = -1; side <= 1; side += 2) {
      const float b = a + static_cast<float>(side) * std::numbers::pi_v<float> / 4.0f;
      d = std::min(d, SegmentDistance(x, y, bx, by, bx + kBranch * std::sin(b), by - kBranch * std::cos(b)));
    }
  }
  return 1.0f - SmoothStep(kHalfWidth * 0.5f, kHalfWidth * 1.6f, d);
}

// A falling drop drawn long and thin, its tail fading upwards: rain.
float Streak(float x, float y) {
  constexpr float kHalfWidth = 0.14f;
  const float across = 1.0f - (x / kHalfWidth) * (x / kHalfWidth);
  if (across <= 0.0f || y <= -1.0f || y >= 1.0f) return 0.0f;
  // Brightest in the lower half (y grows downwards), the tail fading
  // upwards, the head rounding off.
  const float along = std::clamp(y + 1.0f, 0.0f, 1.0f) * std::clamp((1.0f - y) / 0.5f, 0.0f, 1.0f);
  return across * across * along;
}

struct Entry {
  const char* name;
  Coverage coverage;
  int samples;  // per axis, for shapes with hard edges
};

constexpr Entry kEntries[] = {
    {"dot", &Dot, 1},
    {"star", &Star, 4},
    {"flake", &Flake, 2},
    {"streak", &Streak, 2},
};

const Entry* Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Entry& e : kEntries) {
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

bool ResourceImages::Knows(const char* name) { return Find(name) != nullptr; }

bool ResourceImages::Make(const char* name, int32_t id, Bitmap* image) {
  const Entry* entry = Find(name);
  if (entry == nullptr) {
    image->Create(0, 0);
    return false;
  }
  const int32_t side = (id >= kMinSide && id <= kMaxSide) ? id : kDefaultSide;
  if (!image->Create(side, side)) return false;
  const float half = static_cast<float>(side) / 2.0f;
  const int n = entry->samples;
  for (int32_t py = 0; py < side; ++py) {
    for (int32_t px = 0; px < side; ++px) {
      float sum = 0.0f;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const float x =
              (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(n)) / half - 1.0f;
          const float y =
              (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(n)) / half - 1.0f;
          sum += entry->coverage(x, y);
        }
      }
      const float alpha = sum / static_cast<float>(n * n);
      uint8_t* p = image->PixelAddress(px, py);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    }
  }
  return true;
}

}  // namespace motes::host
