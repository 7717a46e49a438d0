#include "effects/sprite_drawing.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_constants.h"
#include "effects/sprite_cache.h"
#include "model/numeric.h"

namespace motes {

namespace ec = effect_constants;

uint8_t SpriteFadeAlpha(int32_t lifetime, int32_t age, float fadeLength, int32_t opacity) {
  int32_t alpha = 255;
  if (lifetime > 0) {
    float fade = fadeLength;
    if (fade > ec::kFadeCapThreshold) fade = ec::kFadeCap;
    const float ageF = static_cast<float>(age);
    const float left = static_cast<float>(lifetime) - ageF;
    if (fade > ageF) {
      alpha = TruncateToInt32(ageF / fade * ec::kAlphaScale);
    } else if (fade > left) {
      alpha = TruncateToInt32(left / fade * ec::kAlphaScale);
    }
    // Ages outside 0..lifetime (or a fade of 0) would give ratios outside
    // [0, 1]; the byte must not wrap.
    alpha = std::clamp(alpha, 0, 255);
  }
  // Opacities above 256 would push the product past a byte and wrap to a
  // faint value; negative ones mean nothing visible.
  const int64_t scaled = (static_cast<int64_t>(opacity) * alpha) >> 8;
  return static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
}

void DarkenDarkPixels(Bitmap& sprite, const uint8_t color[4]) {
  uint8_t* const bits = sprite.GetBits();
  if (bits == nullptr) return;
  constexpr int32_t bound = ec::kDarkPixelBound;
  // Dark pixels take the colour at the bound's strength: (c × 100) >> 8.
  const uint8_t blue = static_cast<uint8_t>((color[2] * bound) >> 8);
  const uint8_t green = static_cast<uint8_t>((color[1] * bound) >> 8);
  const uint8_t red = static_cast<uint8_t>((color[0] * bound) >> 8);
  for (int32_t y = 0; y < sprite.GetHeight(); ++y) {
    uint8_t* p = sprite.PixelAddress(0, y);
    for (int32_t x = 0; x < sprite.GetWidth(); ++x, p += 4) {
      if (p[0] <= bound && p[1] <= bound && p[2] <= bound && p[3] != 0) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      }
    }
  }
}

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Whether the pixel memory of two images overlaps (addresses as integers:
// host strides may be negative and host pointers are not ours to offset).
bool PixelsOverlap(const Bitmap& a, const Bitmap& b) {
  auto span = [](const Bitmap& image, uintptr_t* lo, uintptr_t* hi) {
    const auto base = reinterpret_cast<uintptr_t>(image.GetBits());
    const int64_t last = static_cast<int64_t>(image.GetHeight() - 1) * image.GetStride();
    const int64_t row = static_cast<int64_t>(image.GetWidth()) * 4;
    *lo = base + static_cast<uintptr_t>(std::min<int64_t>(last, 0));
    *hi = base + static_cast<uintptr_t>(std::max<int64_t>(last, 0) + row);
  };
  if (a.GetBits() == nullptr || b.GetBits() == nullptr) return false;
  uintptr_t aLo, aHi, bLo, bHi;
  span(a, &aLo, &aHi);
  span(b, &bLo, &bHi);
  return aLo < bHi && bLo < aHi;
}

}  // namespace

void DrawSprite(HostServices* host, const SpriteDrawing& d) {
  if (host == nullptr || d.image == nullptr) return;
  Bitmap& image = *d.image;

  Bitmap target;
  const int32_t mode = host->GetRenderMode();
  if (mode == 2 || mode == 3 || mode == 0 || mode == 1) {
    const bool smoothing = mode >= 2;
    image.SetSmoothing(smoothing);
    if (d.secondImage != nullptr) d.secondImage->SetSmoothing(smoothing);
    target.SetSmoothing(smoothing);
  }

  uint8_t* frameBits = nullptr;
  int32_t width = 0, height = 0, stride = 0;
  if (d.haveFrame) {
    frameBits = d.frameBits;
    width = d.frameWidth;
    height = d.frameHeight;
    stride = d.frameStride;
  } else {
    host->GetFrameBuffer(&frameBits, &width, &height, &stride);
  }
  target.Attach(frameBits, width, height, stride);

  if (image.GetBits() == nullptr || image.GetWidth() < 1 || image.GetHeight() < 1) return;

  // Size in frame widths; the height keeps the image's aspect, corrected by
  // the host's sprite aspect factor.
  float s = d.size > ec::kCentringDivisor ? ec::kSizeCap : d.size;
  float h = static_cast<float>(image.GetHeight()) * s / static_cast<float>(image.GetWidth()) *
            host->GetScaleFactor(1);
  float ax = d.position.x;
  float ay = d.position.y;
  if (!d.centered) {
    ax += s / ec::kCentringDivisor;
    ay += h / ec::kCentringDivisor;
  }
  const float frameW = static_cast<float>(width);
  const float frameH = static_cast<float>(height);
  ax *= frameW;
  s *= frameW;
  ay *= frameH;
  h *= frameH;
  const int32_t spriteW = TruncateToInt32(s);
  const int32_t spriteH = TruncateToInt32(h);
  if (spriteW <= 0 || spriteH <= 0) return;

  const float scale = host->GetScaleFactor(0);
  if (!Finite(s) || !Finite(h) || !Finite(ax) || !Finite(ay) || !Finite(scale) || !Finite(d.angle)) {
    return;
  }
  const float largestSide = std::max(frameW, frameH) * ec::kMaxSpriteFrameMultiple;
  if (s > largestSide || h > largestSide) return;

  // Keep the resampled sprite's pixel count bounded; the blit stretches a
  // reduced sprite to the full extent.
  int32_t sampleW = spriteW;
  int32_t sampleH = spriteH;
  const int64_t area = static_cast<int64_t>(spriteW) * spriteH;
  const int64_t maxArea = std::max(ec::kMaxSpriteAreaFrameMultiple * width * height, ec::kMinSpritePixelBound);
  if (area > maxArea) {
    const double reduce = std::sqrt(static_cast<double>(maxArea) / static_cast<double>(area));
    sampleW = std::max(1, TruncateToInt32(spriteW * reduce));
    sampleH = std::max(1, TruncateToInt32(spriteH * reduce));
  }

  if (d.pixelBudget != nullptr) {
    const int64_t extent = std::min(static_cast<int64_t>(spriteW) * spriteH, static_cast<int64_t>(width) * height);
    const int64_t cost = static_cast<int64_t>(sampleW) * sampleH + extent;
    if (*d.pixelBudget < cost) return;
    *d.pixelBudget -= cost;
  }

  // Strong reductions average areas when the host asks for best quality.
  const bool reduces = 2.0f * s < static_cast<float>(image.GetWidth()) ||
                       2.0f * h < static_cast<float>(image.GetHeight());
  const int32_t filter = host->GetQuality() == 3 && reduces ? kResampleArea : kResampleDefault;
  const uint8_t* c = d.color;
  const bool tinted = c[0] != 255 || c[1] != 255 || c[2] != 255 || c[3] != 255;
  Bitmap sprite;
  // The image blitted, and the one a tint goes onto (never a kept image).
  const Bitmap* resampled = &sprite;
  Bitmap* painted = &sprite;
  // An image that lies in the frame changes with every blit, so a kept copy
  // would show it stale.
  if (d.cache != nullptr && !PixelsOverlap(image, target)) {
    resampled = d.cache->Resampled(image, sampleW, sampleH, filter, sprite);
    if (resampled == nullptr) return;
    if (tinted && resampled != &sprite) {
      Bitmap& copy = d.cache->Scratch();
      if (!copy.CopyFrom(*resampled)) return;
      resampled = painted = &copy;
    }
  } else if (!image.Resample(sprite, sampleW, sampleH, filter)) {
    return;
  }

  if (tinted) {
    painted->Tint(c[0], c[1], c[2], c[3]);
    DarkenDarkPixels(*painted, c);
  }

  const int32_t blend = (d.additive ? 1 : 0) + (mode == 1 || mode == 3 ? 7 : 0);
  const uint8_t alpha = SpriteFadeAlpha(d.lifetime, d.age, d.fadeLength, host->GetOpacity());

  if (d.angle != 0.0f || scale != 1.0f || d.forceTransformed) {
    target.BlitTransformed(*resampled, blend, ax, ay, s, h, scale, d.angle, alpha);
  } else {
    target.Blit(*resampled, blend, ax - s / ec::kCentringDivisor, ay - h / ec::kCentringDivisor, s, h,
                alpha);
  }
}

}  // namespace motes
