#include "effects/sprite_drawing.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_constants.h"
#include "effects/sprite_budget.h"
#include "effects/sprite_cache.h"
#include "model/bitmap_pixels.h"
#include "model/numeric.h"
#include "model/sprite_blit.h"

namespace motes {

namespace ec = effect_constants;

uint8_t SpriteFadeAlpha(int32_t lifetime, int32_t age, float fadeLength, int32_t opacity, bool fadeIn) {
  int32_t alpha = 255;
  if (lifetime > 0) {
    float fade = fadeLength;
    if (fade > ec::kFadeCapThreshold) fade = ec::kFadeCap;
    const float ageF = static_cast<float>(age);
    const float left = static_cast<float>(lifetime) - ageF;
    if (fadeIn && fade > ageF) {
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
  const int64_t scaled = (static_cast<int64_t>(opacity) * alpha) >> ec::k256thsShift;
  return static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
}

namespace {

// Dark pixels take the colour at the bound's strength: (c × 100) >> 8.
uint8_t DarkChannel(uint8_t c) { return static_cast<uint8_t>((c * ec::kDarkPixelBound) >> ec::k256thsShift); }

}  // namespace

void DarkenDarkPixels(Bitmap& sprite, const uint8_t color[4]) {
  uint8_t* const bits = sprite.GetBits();
  if (bits == nullptr) return;
  constexpr int32_t bound = ec::kDarkPixelBound;
  const uint8_t blue = DarkChannel(color[2]);
  const uint8_t green = DarkChannel(color[1]);
  const uint8_t red = DarkChannel(color[0]);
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

pixels::PixelTint SpriteTint(const uint8_t color[4]) {
  pixels::PixelTint tint;
  // A white particle is neither tinted nor walked.
  if (color[0] == 255 && color[1] == 255 && color[2] == 255 && color[3] == 255) return tint;
  tint.factors[0] = color[2];
  tint.factors[1] = color[1];
  tint.factors[2] = color[0];
  tint.factors[3] = color[3];
  tint.dark[0] = DarkChannel(color[2]);
  tint.dark[1] = DarkChannel(color[1]);
  tint.dark[2] = DarkChannel(color[0]);
  tint.darkBound = ec::kDarkPixelBound;
  return tint;
}

bool TintTurnsNothingDark(const pixels::PixelTint& tint, int32_t darkest) {
  if (tint.darkBound < 0) return true;
  if (darkest < 1) return false;
  const uint32_t least = std::min({tint.factors[0], tint.factors[1], tint.factors[2]});
  return pixels::Mul255(static_cast<uint32_t>(darkest - 1), least) > static_cast<uint32_t>(tint.darkBound);
}

pixels::PixelTint SampleScaleOf(const pixels::PixelTint& tint) {
  pixels::PixelTint scale;
  for (int c = 0; c < 3; ++c) scale.factors[c] = static_cast<uint8_t>(pixels::Mul255(tint.factors[c], tint.factors[3]));
  scale.factors[3] = tint.factors[3];
  scale.dither = tint.dither;
  return scale;
}

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Whether the pixel memory of two images overlaps (addresses as integers:
// host strides may be negative and host pointers are not ours to offset).
bool PixelsOverlap(const Bitmap& a, const Bitmap& b) {
  auto span = [](const Bitmap& image, uintptr_t* lo, uintptr_t* hi) {
    const auto base = reinterpret_cast<uintptr_t>(image.GetBits());
    const int64_t last = static_cast<int64_t>(image.GetHeight() - 1) * image.GetStride();
    const int64_t row = static_cast<int64_t>(image.GetWidth()) * kBytesPerPixel;
    *lo = base + static_cast<uintptr_t>(std::min<int64_t>(last, 0));
    *hi = base + static_cast<uintptr_t>(std::max<int64_t>(last, 0) + row);
  };
  if (a.GetBits() == nullptr || b.GetBits() == nullptr) return false;
  uintptr_t aLo, aHi, bLo, bHi;
  span(a, &aLo, &aHi);
  span(b, &bLo, &bHi);
  return aLo < bHi && bLo < aHi;
}

// Pixels a resample of `image` to the window of a width × height sprite
// makes and, for the area filter, reads (every covered source pixel).
int64_t ResampleCost(const Bitmap& image, int32_t width, int32_t height, const SpriteBlit::Window& w, int32_t filter) {
  int64_t columns = w.width, rows = w.height;
  if (filter == kResampleArea) {
    columns += (static_cast<int64_t>(image.GetWidth()) * w.width + width - 1) / width + 1;
    rows += (static_cast<int64_t>(image.GetHeight()) * w.height + height - 1) / height + 1;
  }
  return columns * rows;
}

}  // namespace

void DrawSprite(HostServices* host, const SpriteDrawing& d) {
  if (host == nullptr || d.image == nullptr) return;
  Bitmap& image = *d.image;

  Bitmap target;
  const int32_t mode = host->GetRenderMode();
  if (mode >= kRenderPlain && mode <= kRenderSmoothKeepAlpha) {
    const bool smoothing = mode >= kRenderSmooth;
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
            host->GetScaleFactor(kSpriteAspectFactor);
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

  const float scale = host->GetScaleFactor(kSpriteScaleFactor);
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

  const int32_t blend = BlendFor(d.additive, mode);
  const uint8_t alpha = SpriteFadeAlpha(d.lifetime, d.age, d.fadeLength, host->GetOpacity());
  // Where the sprite lands, before anything is made: a sprite entirely
  // outside the frame or faded out costs and draws nothing.
  const SpriteBlit plan = d.angle != 0.0f || scale != 1.0f || d.forceTransformed
                              ? SpriteBlit::Transformed(target, sampleW, sampleH, ax, ay, s, h, scale, d.angle)
                              : SpriteBlit::Plain(target, sampleW, sampleH, ax - s / ec::kCentringDivisor,
                                                  ay - h / ec::kCentringDivisor, s, h);
  if (!plan.Draws() || alpha == 0) return;

  // Strong reductions average areas when the host asks for best quality.
  const bool reduces =
      2.0f * s < static_cast<float>(image.GetWidth()) || 2.0f * h < static_cast<float>(image.GetHeight());
  const int32_t filter = host->GetQuality() == kBestQuality && reduces ? kResampleArea : kResampleDefault;

  // The resampled sprite: kept by the frame's cache, the whole of it, or
  // only the window the blit reads when the sprite lies mostly outside the
  // frame and its whole would not be kept. An image that lies in the frame
  // changes with every blit, so a kept copy would show it stale.
  SpriteCache* cache = d.cache != nullptr && !PixelsOverlap(image, target) ? d.cache : nullptr;
  const Bitmap* kept = cache != nullptr ? cache->Find(image, sampleW, sampleH, filter) : nullptr;
  const SpriteBlit::Window whole{0, 0, sampleW, sampleH};
  const SpriteBlit::Window window = plan.SourceWindow();
  const int64_t wholeCost = ResampleCost(image, sampleW, sampleH, whole, filter);
  const int64_t windowCost = ResampleCost(image, sampleW, sampleH, window, filter);
  const bool partial =
      kept == nullptr && 2 * windowCost <= wholeCost && (cache == nullptr || !cache->WouldKeep(sampleW, sampleH));
  const int64_t resampleCost = kept != nullptr ? 0 : partial ? windowCost : wholeCost;
  // A kept image is read in its premultiplied form, made once a frame, by
  // every blit that draws it untinted or with a tint that turns none of its
  // pixels dark; the other sprites' bilinear blits premultiply and tint the
  // window they read in one pass first (SpriteBlit::Draw), nearest ones
  // tint each pixel as they read it.
  pixels::PixelTint tint = SpriteTint(d.color);
  tint.dither = d.dither;
  // A tint that turns no pixel dark scales the samples, so that the
  // premultiplied form serves tinted sprites too.
  const bool scaled = !tint.Identity() && TintTurnsNothingDark(tint, cache != nullptr ? cache->DarkestColourOf(image)
                                                                                      : DarkestColour(image));
  const bool keptForm = kept != nullptr && (tint.Identity() || scaled);
  int64_t passCost = 0;
  if (keptForm) {
    passCost = cache->HasPremultiplied(*kept) ? 0 : static_cast<int64_t>(sampleW) * sampleH;
  } else if (plan.PremultipliesFirst()) {
    passCost = static_cast<int64_t>(window.width) * window.height;
  }
  if (d.pixelBudget != nullptr && !d.pixelBudget->Pay(plan.Footprint() + resampleCost + passCost)) return;

  Bitmap sprite;
  const Bitmap* pixels = kept;
  int32_t originX = 0, originY = 0;
  if (pixels == nullptr) {
    if (partial) {
      if (!ResampleWindow(image, sprite, sampleW, sampleH, window, filter)) return;
      pixels = &sprite;
      originX = window.x;
      originY = window.y;
    } else if (cache != nullptr) {
      pixels = cache->Make(image, sampleW, sampleH, filter, sprite);
      if (pixels == nullptr) return;
    } else {
      if (!image.Resample(sprite, sampleW, sampleH, filter)) return;
      pixels = &sprite;
    }
  }
  // A kept image (found, or kept just now) drawn untinted, or with a tint
  // that turns none of its pixels dark: its premultiplied form.
  const Bitmap* form =
      cache != nullptr && pixels != &sprite && (tint.Identity() || scaled) ? cache->PremultipliedOf(*pixels) : nullptr;
  std::vector<uint8_t>* scratch = d.cache != nullptr ? d.cache->Scratch() : nullptr;
  if (form != nullptr) {
    constexpr int32_t border = SpriteBlit::kPremultipliedBorder;
    plan.DrawPremultiplied(target, *form, -border, -border, blend, alpha, SampleScaleOf(tint));
  } else if (scaled) {
    plan.DrawScaled(target, *pixels, originX, originY, SampleScaleOf(tint), blend, alpha, scratch);
  } else {
    plan.Draw(target, *pixels, originX, originY, tint, blend, alpha, scratch);
  }
  if (d.pixelBudget != nullptr) d.pixelBudget->CountDrawn();
}

}  // namespace motes
