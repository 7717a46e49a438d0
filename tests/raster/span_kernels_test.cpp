// The span kernels: each fast table (portable, SSE2) gives the general
// table's bytes on seeded random frames, masks and colours, every op; and
// the general kernels composite a source exactly as Bitmap::Blit composites
// a one-pixel sprite with the same alpha byte (the vector drawing follows
// the sprites' rules).
#include "raster/span_kernels.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "model/bitmap.h"
#include "tests/raster/raster_test_frame.h"

namespace motes::raster {
namespace {

using test::Rng;

// A premultiplied colour: alpha 0, 255 or random, each colour byte at most
// the alpha byte.
void RandomPremultiplied(Rng& rng, uint8_t out[4]) {
  out[3] = rng.Alpha();
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(out[3] == 0 ? 0 : rng.Int(0, out[3]));
}

// Masks in runs of 0, of 255 and of random bytes, as coverage comes.
std::vector<uint8_t> RandomMask(Rng& rng, int32_t count) {
  std::vector<uint8_t> mask(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count;) {
    const int32_t kind = rng.Int(0, 2), run = rng.Int(1, 9);
    for (int32_t k = 0; k < run && i < count; ++k, ++i) {
      mask[i] = kind == 0 ? 0 : kind == 1 ? 255 : rng.Byte();
    }
  }
  return mask;
}

TEST(SpanKernels, FastTablesGiveTheGeneralBytes) {
  Rng rng(31);
  const SpanKernelTable& general = GeneralSpanKernels();
  std::vector<const SpanKernelTable*> fast;
  for (int32_t set = 1; set < pixels::kKernelSetCount; ++set) {
    if (pixels::KernelSetRuns(static_cast<pixels::KernelSet>(set))) {
      fast.push_back(&SpanKernelsOf(static_cast<pixels::KernelSet>(set)));
    }
  }
  for (int32_t trial = 0; trial < 3000; ++trial) {
    const int32_t count = rng.Int(1, 41), op = trial % pixels::kOpCount;
    // Frames opaque (the usual host frame) or with random alpha.
    std::vector<uint8_t> frame(static_cast<std::size_t>(count) * 4);
    const bool opaque = rng.Int(0, 1) == 0;
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 4 == 3 && opaque) ? 255 : rng.Byte();
    const auto mask = RandomMask(rng, count);
    uint8_t solid[4];
    RandomPremultiplied(rng, solid);
    if (trial % 7 == 0) solid[3] = 255;
    std::vector<uint8_t> colours(static_cast<std::size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) RandomPremultiplied(rng, &colours[static_cast<std::size_t>(i) * 4]);
    auto want = frame;
    general.solid[op](want.data(), count, mask.data(), solid);
    auto wantShaded = frame;
    general.shaded[op](wantShaded.data(), count, mask.data(), colours.data());
    for (const SpanKernelTable* table : fast) {
      auto got = frame;
      table->solid[op](got.data(), count, mask.data(), solid);
      ASSERT_EQ(got, want) << "solid, op " << op << ", trial " << trial;
      auto gotShaded = frame;
      table->shaded[op](gotShaded.data(), count, mask.data(), colours.data());
      ASSERT_EQ(gotShaded, wantShaded) << "shaded, op " << op << ", trial " << trial;
    }
  }
}

TEST(SpanKernels, CompositeAsBlitComposites) {
  Rng rng(32);
  constexpr int32_t kBlends[] = {0, 1, 7, 8, 5};  // 5: an unknown code, composited as 0
  for (int32_t trial = 0; trial < 4000; ++trial) {
    const int32_t blend = kBlends[trial % 5];
    const uint8_t straight[4] = {rng.Byte(), rng.Byte(), rng.Byte(), rng.Alpha()};  // b g r a
    const uint8_t frameAlpha = trial % 3 == 0 ? 255 : rng.Alpha();
    uint8_t pixel[4] = {rng.Byte(), rng.Byte(), rng.Byte(), frameAlpha};
    const uint8_t alpha = trial % 4 == 0 ? 255 : rng.Byte();

    // Blit: a one-pixel sprite onto a one-pixel frame with that alpha byte.
    Bitmap sprite;
    ASSERT_TRUE(sprite.Create(1, 1));
    std::copy_n(straight, 4, sprite.GetBits());
    uint8_t blitted[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    Bitmap frame;
    frame.Attach(blitted, 1, 1, 4);
    frame.Blit(sprite, blend, 0.0f, 0.0f, 1.0f, 1.0f, alpha);

    // The span: the colour with the global alpha, a full mask; and the
    // colour alone with the alpha as the mask.
    uint8_t colour[4];
    PremultiplyColour(straight[2], straight[1], straight[0], straight[3], alpha, colour);
    const uint8_t full = 255;
    uint8_t spanned[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    GeneralSpanKernels().solid[static_cast<int32_t>(pixels::OpFromBlendCode(blend))](spanned, 1, &full, colour);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(spanned[c], blitted[c]) << "blend " << blend << " trial " << trial;

    PremultiplyColour(straight[2], straight[1], straight[0], straight[3], 255, colour);
    uint8_t masked[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    GeneralSpanKernels().solid[static_cast<int32_t>(pixels::OpFromBlendCode(blend))](masked, 1, &alpha, colour);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(masked[c], blitted[c]) << "blend " << blend << " trial " << trial;
  }
}

}  // namespace
}  // namespace motes::raster
