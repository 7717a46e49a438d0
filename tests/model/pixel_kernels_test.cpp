// Every fast kernel against the general one: the same Blit, BlitTransformed,
// Tint and Resample calls with the general table and with each fast table
// (portable and SSE2) must give identical bytes, on seeded random images,
// strides, rectangles, scales, angles, blend codes and both smoothing
// settings. A checksum of the general blit results pins them, so that a
// change of rounding is noticed.
#include "model/pixel_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "model/bitmap.h"
#include "model/bitmap_pixels.h"
#include "model/sprite_blit.h"
#include "tests/support/test_rng.h"

namespace motes {
namespace {

using testing::Rng;

// An image in a buffer of its own with a chosen row layout: packed, padded
// rows, or bottom-up (negative stride).
struct Image {
  std::vector<uint8_t> buffer;
  Bitmap bitmap;
  void Make(Rng& rng, int32_t width, int32_t height, bool opaque) {
    const int32_t layout = rng.Int(0, 2);
    const int32_t rowBytes = width * 4 + (layout == 1 ? 12 : 0);
    buffer.assign(static_cast<std::size_t>(rowBytes) * height, 0);
    for (std::size_t i = 0; i < buffer.size(); i += 4) {
      buffer[i] = rng.Byte();
      buffer[i + 1] = rng.Byte();
      buffer[i + 2] = rng.Byte();
      buffer[i + 3] = opaque ? 255 : rng.Alpha();
    }
    if (layout == 2) {
      bitmap.Attach(buffer.data() + static_cast<std::size_t>(rowBytes) * (height - 1), width, height, -rowBytes);
    } else {
      bitmap.Attach(buffer.data(), width, height, rowBytes);
    }
  }
};

// Every fast family this processor runs: the portable one (what builds
// without vector kernels use) and the vector ones.
std::vector<pixels::KernelSet> FastSets() {
  std::vector<pixels::KernelSet> sets;
  for (int32_t set = 1; set < pixels::kKernelSetCount; ++set) {
    if (pixels::KernelSetRuns(static_cast<pixels::KernelSet>(set))) sets.push_back(static_cast<pixels::KernelSet>(set));
  }
  return sets;
}
const std::vector<pixels::KernelSet> kFastSets = FastSets();

uint64_t Fnv(uint64_t hash, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

struct Call {
  bool transformed;
  int32_t blend;
  float a, b, w, h, scale, angle;
  uint8_t alpha;
};

Call RandomCall(Rng& rng, int32_t sourceWidth, int32_t sourceHeight, int32_t frameWidth, int32_t frameHeight) {
  static constexpr int32_t kBlends[] = {0, 1, 7, 8, 3};  // 3: unknown, drawn as 0
  Call call{};
  call.transformed = rng.Int(0, 1) == 1;
  call.blend = kBlends[rng.Int(0, 4)];
  call.alpha = rng.Int(0, 2) == 0 ? rng.Byte() : 255;
  const int32_t kind = rng.Int(0, 3);
  if (kind == 0) {  // the source's own size at whole pixels: the unit spans
    call.w = static_cast<float>(sourceWidth);
    call.h = static_cast<float>(sourceHeight);
  } else if (kind == 1) {  // near its own size, as the sprite drawing passes
    call.w = static_cast<float>(sourceWidth) + rng.RealF(0.0f, 0.99f);
    call.h = static_cast<float>(sourceHeight) + rng.RealF(0.0f, 0.99f);
  } else {
    call.w = rng.RealF(0.5f, 3.0f * static_cast<float>(sourceWidth));
    call.h = rng.RealF(0.5f, 3.0f * static_cast<float>(sourceHeight));
  }
  if (call.transformed) {
    call.a = rng.RealF(-10.0f, static_cast<float>(frameWidth) + 10.0f);
    call.b = rng.RealF(-10.0f, static_cast<float>(frameHeight) + 10.0f);
    call.scale = rng.Int(0, 2) == 0 ? 1.0f : rng.RealF(-2.0f, 3.0f);
    const int32_t turn = rng.Int(0, 3);
    call.angle = turn == 0 ? 0.0f : turn == 1 ? 90.0f * static_cast<float>(rng.Int(-4, 4)) : rng.RealF(-400.0f, 400.0f);
  } else {
    const bool whole = rng.Int(0, 1) == 0;
    call.a = whole ? static_cast<float>(rng.Int(-sourceWidth, frameWidth))
                   : rng.RealF(-call.w - 2.0f, static_cast<float>(frameWidth) + 2.0f);
    call.b = whole ? static_cast<float>(rng.Int(-sourceHeight, frameHeight))
                   : rng.RealF(-call.h - 2.0f, static_cast<float>(frameHeight) + 2.0f);
  }
  return call;
}

void Apply(Bitmap& target, const Bitmap& source, const Call& call) {
  if (call.transformed) {
    target.BlitTransformed(source, call.blend, call.a, call.b, call.w, call.h, call.scale, call.angle, call.alpha);
  } else {
    target.Blit(source, call.blend, call.a, call.b, call.w, call.h, call.alpha);
  }
}

TEST(PixelKernels, FastKernelsGiveTheGeneralResults) {
  Rng rng(4242);
  uint64_t checksum = 1469598103934665603ull;
  int differing = 0;
  for (int trial = 0; trial < 600; ++trial) {
    Image source, frame;
    // Every tenth source is wide, so that strong reductions step over more
    // columns than the axis-aligned bilinear kernel buffers.
    const bool wide = trial % 10 == 9;
    const int32_t sw = wide ? rng.Int(200, 700) : rng.Int(1, 48), sh = rng.Int(1, wide ? 6 : 48);
    source.Make(rng, sw, sh, rng.Int(0, 4) == 0);
    const int32_t fw = rng.Int(1, 90), fh = rng.Int(1, 70);
    frame.Make(rng, fw, fh, rng.Int(0, 1) == 0);
    const bool smoothing = rng.Int(0, 1) == 1;
    const Call call = RandomCall(rng, sw, sh, fw, fh);

    frame.bitmap.SetSmoothing(smoothing);
    const std::vector<uint8_t> original = frame.buffer;
    {
      const pixels::KernelScope scope(pixels::KernelSet::kGeneral);
      Apply(frame.bitmap, source.bitmap, call);
    }
    const std::vector<uint8_t> generalBytes = frame.buffer;
    for (const pixels::KernelSet set : kFastSets) {
      std::copy(original.begin(), original.end(), frame.buffer.begin());
      const pixels::KernelScope scope(set);
      Apply(frame.bitmap, source.bitmap, call);
      if (frame.buffer != generalBytes && differing++ < 5) {
        ADD_FAILURE() << "set " << static_cast<int>(set) << " trial " << trial << " transformed " << call.transformed
                      << " blend " << call.blend << " smoothing " << smoothing << " at " << call.a << "," << call.b
                      << " size " << call.w << "x" << call.h << " scale " << call.scale << " angle " << call.angle
                      << " alpha " << int{call.alpha};
      }
    }
    checksum = Fnv(checksum, generalBytes);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(checksum, 2959415420644069451ull);
}

// A tinted blit, from the whole source or from only the window of it that
// the blit reads, by every kernel set: the bytes of a plain blit from a copy
// of the source tinted and walked first.
TEST(PixelKernels, TintedAndWindowedBlitsGiveTheBytesOfATintedCopy) {
  Rng rng(777);
  int differing = 0;
  for (int trial = 0; trial < 500; ++trial) {
    Image source, frame;
    const int32_t sw = rng.Int(1, 40), sh = rng.Int(1, 40);
    source.Make(rng, sw, sh, rng.Int(0, 4) == 0);
    // Dark pixels for the walk.
    for (std::size_t i = 0; i < source.buffer.size(); i += 4) {
      if (rng.Int(0, 3) == 0) {
        for (int c = 0; c < 3; ++c) source.buffer[i + c] = static_cast<uint8_t>(rng.Int(0, 110));
      }
    }
    const int32_t fw = rng.Int(1, 90), fh = rng.Int(1, 70);
    frame.Make(rng, fw, fh, rng.Int(0, 1) == 0);
    frame.bitmap.SetSmoothing(rng.Int(0, 1) == 1);
    const Call call = RandomCall(rng, sw, sh, fw, fh);
    pixels::PixelTint tint;
    for (uint8_t& f : tint.factors) f = rng.Int(0, 2) == 0 ? 255 : rng.Byte();
    for (uint8_t& c : tint.dark) c = rng.Byte();
    tint.darkBound = rng.Int(0, 3) == 0 ? -1 : rng.Int(0, 255);

    // The plain sequence: a tinted copy, then the public blit.
    Bitmap copy;
    ASSERT_TRUE(copy.CopyFrom(source.bitmap));
    for (int32_t y = 0; y < sh; ++y) {
      for (int32_t x = 0; x < sw; ++x) {
        uint8_t* p = copy.PixelAddress(x, y);
        uint32_t t[4];
        pixels::TintPixel(p, tint, t);
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(t[c]);
      }
    }
    const std::vector<uint8_t> original = frame.buffer;
    {
      const pixels::KernelScope scope(pixels::KernelSet::kGeneral);
      Apply(frame.bitmap, copy, call);
    }
    const std::vector<uint8_t> expected = frame.buffer;

    const SpriteBlit plan = call.transformed ? SpriteBlit::Transformed(frame.bitmap, sw, sh, call.a, call.b, call.w,
                                                                       call.h, call.scale, call.angle)
                                             : SpriteBlit::Plain(frame.bitmap, sw, sh, call.a, call.b, call.w, call.h);
    const SpriteBlit::Window window = plan.SourceWindow();
    Bitmap part;
    if (plan.Draws()) {
      ASSERT_TRUE(part.Create(window.width, window.height));
      for (int32_t y = 0; y < window.height; ++y) {
        std::copy_n(source.bitmap.PixelAddress(window.x, window.y + y), 4 * window.width, part.PixelAddress(0, y));
      }
    }
    std::vector<pixels::KernelSet> sets = kFastSets;
    sets.insert(sets.begin(), pixels::KernelSet::kGeneral);
    for (const pixels::KernelSet set : sets) {
      for (const bool windowed : {false, true}) {
        std::copy(original.begin(), original.end(), frame.buffer.begin());
        const pixels::KernelScope scope(set);
        if (windowed) {
          plan.Draw(frame.bitmap, part, window.x, window.y, tint, call.blend, call.alpha);
        } else {
          plan.Draw(frame.bitmap, source.bitmap, 0, 0, tint, call.blend, call.alpha);
        }
        if (frame.buffer != expected && differing++ < 5) {
          ADD_FAILURE() << "set " << static_cast<int>(set) << " windowed " << windowed << " trial " << trial
                        << " transformed " << call.transformed << " blend " << call.blend << " at " << call.a << ","
                        << call.b << " size " << call.w << "x" << call.h << " scale " << call.scale << " angle "
                        << call.angle;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// A frame drawn with the alpha-keeping ops composites back over any
// colour to within a level of the same layers drawn with the plain ops
// over that colour, one layer at a time: each layer rounds once (straight
// colour from the exact premultiplied sum and the result's alpha). Over
// black, the additive op keeps the sum of light within half a level. The
// error of compositing back is linear in the colour, so backgrounds 0 and
// 255 bound it.
TEST(PixelKernels, AlphaKeepingLayersCompositeBackWithinALevel) {
  Rng rng(2012);
  double over = 0.0, add = 0.0;
  for (int trial = 0; trial < 2000000; ++trial) {
    const uint8_t d[4] = {rng.Byte(), rng.Byte(), rng.Byte(), rng.Byte()};
    const uint32_t sa = static_cast<uint32_t>(rng.Int(1, 255));
    const uint32_t s[4] = {static_cast<uint32_t>(rng.Int(0, static_cast<int32_t>(sa))),
                           static_cast<uint32_t>(rng.Int(0, static_cast<int32_t>(sa))),
                           static_cast<uint32_t>(rng.Int(0, static_cast<int32_t>(sa))), sa};
    uint8_t o[4], a[4];
    std::copy_n(d, 4, o);
    std::copy_n(d, 4, a);
    pixels::CompositePixel<pixels::Op::kOverAlpha>(o, s);
    pixels::CompositePixel<pixels::Op::kAddAlpha>(a, s);
    const auto back = [](const uint8_t* p, int c, double colour) {
      return p[c] * (p[3] / 255.0) + colour * (1.0 - p[3] / 255.0);
    };
    for (int c = 0; c < 3; ++c) {
      for (const double colour : {0.0, 255.0}) {
        const double plain = s[c] + back(d, c, colour) * (255.0 - sa) / 255.0;
        over = std::max(over, std::fabs(back(o, c, colour) - plain));
      }
      add = std::max(add, std::fabs(back(a, c, 0.0) - std::min(255.0, s[c] + back(d, c, 0.0))));
    }
  }
  EXPECT_LE(over, 1.0);
  EXPECT_LE(add, 0.5);
}

// A tint applied to the samples instead of the pixels (what a sprite takes
// when its tint turns none of its pixels dark): every family gives the
// general kernels' bytes, from the straight pixels (DrawScaled) and from
// their premultiplied form (DrawPremultiplied), and over an opaque frame
// the picture is the one of the sprite tinted first within two levels.
TEST(PixelKernels, ScaledSamplesGiveOneSetOfBytesAndTheTintedPicture) {
  Rng rng(8080);
  int differing = 0, worst = 0;
  std::vector<pixels::KernelSet> sets = kFastSets;
  sets.insert(sets.begin(), pixels::KernelSet::kGeneral);
  for (int trial = 0; trial < 400; ++trial) {
    Image source, frame;
    // Sources and frames large enough for the widest groups of pixels.
    const int32_t sw = rng.Int(1, 70), sh = rng.Int(1, 70);
    source.Make(rng, sw, sh, rng.Int(0, 4) == 0);
    const int32_t fw = rng.Int(1, 160), fh = rng.Int(1, 100);
    const bool opaque = rng.Int(0, 1) == 0;
    frame.Make(rng, fw, fh, opaque);
    frame.bitmap.SetSmoothing(rng.Int(0, 1) == 1);
    const Call call = RandomCall(rng, sw, sh, fw, fh);
    pixels::PixelTint tint;
    for (uint8_t& f : tint.factors) f = rng.Int(0, 3) == 0 ? 255 : rng.Byte();
    pixels::PixelTint scale;
    for (int c = 0; c < 3; ++c)
      scale.factors[c] = static_cast<uint8_t>(pixels::Mul255(tint.factors[c], tint.factors[3]));
    scale.factors[3] = tint.factors[3];
    const SpriteBlit plan = call.transformed ? SpriteBlit::Transformed(frame.bitmap, sw, sh, call.a, call.b, call.w,
                                                                       call.h, call.scale, call.angle)
                                             : SpriteBlit::Plain(frame.bitmap, sw, sh, call.a, call.b, call.w, call.h);
    Bitmap form;
    ASSERT_TRUE(form.Create(sw + 2, sh + 2));
    ASSERT_TRUE(PremultiplyWindow(source.bitmap, 0, 0, {0, 0, sw, sh}, pixels::PixelTint{}, form, 1));
    const std::vector<uint8_t> original = frame.buffer;
    {
      const pixels::KernelScope scope(pixels::KernelSet::kGeneral);
      plan.DrawScaled(frame.bitmap, source.bitmap, 0, 0, scale, call.blend, call.alpha);
    }
    const std::vector<uint8_t> expected = frame.buffer;
    for (const pixels::KernelSet set : sets) {
      for (const bool fromForm : {false, true}) {
        std::copy(original.begin(), original.end(), frame.buffer.begin());
        const pixels::KernelScope scope(set);
        if (fromForm) {
          plan.DrawPremultiplied(frame.bitmap, form, -1, -1, call.blend, call.alpha, scale);
        } else {
          plan.DrawScaled(frame.bitmap, source.bitmap, 0, 0, scale, call.blend, call.alpha);
        }
        if (frame.buffer != expected && differing++ < 5) {
          ADD_FAILURE() << "set " << static_cast<int>(set) << " from the form " << fromForm << " trial " << trial
                        << " transformed " << call.transformed << " blend " << call.blend << " size " << call.w << "x"
                        << call.h << " angle " << call.angle;
        }
      }
    }
    if (!opaque || (call.blend != 0 && call.blend != 1)) continue;
    // The same sprite tinted first, blitted plainly.
    Bitmap tinted;
    ASSERT_TRUE(tinted.CopyFrom(source.bitmap));
    tinted.Tint(tint.factors[2], tint.factors[1], tint.factors[0], tint.factors[3]);
    std::copy(original.begin(), original.end(), frame.buffer.begin());
    Apply(frame.bitmap, tinted, call);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      worst = std::max(worst, std::abs(static_cast<int32_t>(expected[i]) - frame.buffer[i]));
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_LE(worst, 2);
}

// The premultiplying pass of tinted sprites decides darkness on the
// untinted bytes by thresholds: every byte value under every factor, at
// bounds from 0 to 255 and alphas that the tint keeps or clears, gives the
// general kernel's bytes.
TEST(PixelKernels, FastPremultiplyMatchesTheGeneralOneForEveryByteAndFactor) {
  std::vector<uint8_t> in(256 * 4), general(256 * 4), fast(256 * 4);
  int differing = 0;
  for (const int32_t bound : {-1, 0, 1, 50, 100, 254, 255}) {
    for (int32_t factor = 0; factor < 256; ++factor) {
      for (const uint8_t alpha : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{128}, uint8_t{255}}) {
        for (int32_t c = 0; c < 256; ++c) {
          // Each channel in turn at c, the others dark or bright.
          uint8_t* p = &in[static_cast<std::size_t>(c) * 4];
          p[0] = static_cast<uint8_t>(c);
          p[1] = static_cast<uint8_t>((c * 7) & 0xFF);
          p[2] = static_cast<uint8_t>(c % 3 == 0 ? 0 : 255 - c);
          p[3] = c % 5 == 0 ? static_cast<uint8_t>(c) : alpha;
        }
        pixels::PixelTint tint;
        tint.factors[0] = static_cast<uint8_t>(factor);
        tint.factors[1] = static_cast<uint8_t>(255 - factor);
        tint.factors[2] = static_cast<uint8_t>((factor * 3) & 0xFF);
        tint.factors[3] = static_cast<uint8_t>(factor | 1);
        tint.dark[0] = 7;
        tint.dark[1] = 77;
        tint.dark[2] = 177;
        tint.darkBound = bound;
        pixels::GeneralKernels().premultiply(general.data(), in.data(), 256, tint);
        for (const pixels::KernelSet set : kFastSets) {
          // A whole row, and one whose end is no whole vector step: each
          // pixel as the general pass makes it, nothing written past the end.
          for (const int32_t count : {256, 243}) {
            const pixels::KernelScope scope(set);
            std::fill(fast.begin(), fast.end(), uint8_t{0xA5});
            pixels::ActiveKernels().premultiply(fast.data(), in.data(), count, tint);
            const auto end = static_cast<std::ptrdiff_t>(count) * 4;
            const bool same = std::equal(fast.begin(), fast.begin() + end, general.begin()) &&
                              std::all_of(fast.begin() + end, fast.end(), [](uint8_t b) { return b == 0xA5; });
            if (!same && differing++ < 5) {
              ADD_FAILURE() << "set " << static_cast<int>(set) << " count " << count << " bound " << bound << " factor "
                            << factor << " alpha " << int{alpha};
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(PixelKernels, FastTintGivesTheGeneralResult) {
  Rng rng(99);
  for (int trial = 0; trial < 200; ++trial) {
    Image image;
    image.Make(rng, rng.Int(1, 37), rng.Int(1, 9), false);
    const uint8_t red = rng.Byte(), green = rng.Byte(), blue = rng.Byte(), alpha = rng.Alpha();
    const std::vector<uint8_t> original = image.buffer;
    {
      const pixels::KernelScope scope(pixels::KernelSet::kGeneral);
      image.bitmap.Tint(red, green, blue, alpha);
    }
    const std::vector<uint8_t> generalBytes = image.buffer;
    for (const pixels::KernelSet set : kFastSets) {
      std::copy(original.begin(), original.end(), image.buffer.begin());
      const pixels::KernelScope scope(set);
      image.bitmap.Tint(red, green, blue, alpha);
      EXPECT_EQ(image.buffer, generalBytes) << "set " << static_cast<int>(set) << " trial " << trial;
    }
  }
}

TEST(PixelKernels, FastResampleGivesTheGeneralResult) {
  Rng rng(5150);
  for (int trial = 0; trial < 300; ++trial) {
    Image image;
    image.Make(rng, rng.Int(1, 90), rng.Int(1, 40), rng.Int(0, 3) == 0);
    image.bitmap.SetSmoothing(true);
    const int32_t width = rng.Int(1, 120), height = rng.Int(1, 50);
    const int32_t filter = trial % 2 == 0 ? kResampleDefault : kResampleArea;
    Bitmap general;
    {
      const pixels::KernelScope scope(pixels::KernelSet::kGeneral);
      ASSERT_TRUE(image.bitmap.Resample(general, width, height, filter));
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    for (const pixels::KernelSet set : kFastSets) {
      Bitmap fast;
      const pixels::KernelScope scope(set);
      ASSERT_TRUE(image.bitmap.Resample(fast, width, height, filter));
      EXPECT_EQ(std::vector<uint8_t>(fast.GetBits(), fast.GetBits() + bytes),
                std::vector<uint8_t>(general.GetBits(), general.GetBits() + bytes))
          << "set " << static_cast<int>(set) << " trial " << trial << " filter " << filter << " "
          << image.bitmap.GetWidth() << "x" << image.bitmap.GetHeight() << " to " << width << "x" << height;
    }
  }
}

}  // namespace
}  // namespace motes
