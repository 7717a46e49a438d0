// FlareEffect: the glow's radial profile, the rays' symmetry and count, the
// flicker (the same after a seek, nothing drawn from the host) and the lens
// ghosts along the line through the frame's centre.
#include "effects/flare_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "effects/flare_particle.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

constexpr int32_t kSide = 200;

class FlareEffectTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(kSide, kSide);
    // At the centre of pixel (100, 100).
    shape.birthPosition = {100.5f / kSide, 100.5f / kSide};
    effect = Make<FlareEffect>();
    for (const char* key : {kSpeed, kSizeVariation, kLifetimeVariation, kFlicker, kRays}) {
      SetFloat(*effect, key, 0.0f);
    }
    // One flare, at full opacity from frame 39 to 161.
    SetFloat(*effect, kLifetime, 200.0f);
    SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  }
  // Frames 0 .. last drawn, each into a black frame; the last one's pixels.
  const Bitmap& DrawTo(int32_t last) {
    host.ResetRandom();
    effect->Rewind(0);
    for (int32_t f = 0; f <= last; ++f) {
      host.SetFrameSize(kSide, kSide);
      effect->Update(f);
    }
    return host.Frame();
  }
  static int32_t Green(const Bitmap& frame, int32_t x, int32_t y) { return frame.PixelAddress(x, y)[1]; }
  std::unique_ptr<FlareEffect> effect;
};

TEST_F(FlareEffectTest, TheGlowFollowsItsFalloffFromTheCoreToTheHalo) {
  SetFloat(*effect, kCoreSize, 20.0f);   // 4 pixels
  SetFloat(*effect, kHaloSize, 200.0f);  // 40 pixels
  for (const float falloff : {0.5f, 1.0f, 2.0f, 3.5f}) {
    SCOPED_TRACE(falloff);
    SetFloat(*effect, kFalloff, falloff);
    const Bitmap& frame = DrawTo(60);
    // Pixel k to the right of the centre (and k above it) is k pixels out.
    for (int32_t k = 0; k < 45; ++k) {
      const double x = (k - 4.0) / 36.0;
      const double intensity = k <= 4 ? 1.0 : k >= 40 ? 0.0 : std::pow(1.0 - x, falloff);
      EXPECT_NEAR(Green(frame, 100 + k, 100), 255.0 * intensity, 2.0) << k;
      EXPECT_NEAR(Green(frame, 100, 100 - k), 255.0 * intensity, 2.0) << k;
    }
  }
}

// The number of bright arcs on a circle of `radius` round the centre.
int32_t ArcsAround(const Bitmap& frame, double radius) {
  int32_t arcs = 0;
  bool lit = false, firstLit = false;
  for (int32_t i = 0; i < 1440; ++i) {
    const double a = i * 2.0 * 3.14159265358979 / 1440.0;
    const auto x = static_cast<int32_t>(std::floor(100.5 + radius * std::cos(a)));
    const auto y = static_cast<int32_t>(std::floor(100.5 + radius * std::sin(a)));
    const bool now = frame.PixelAddress(x, y)[1] > 60;
    if (i == 0) firstLit = now;
    if (now && !lit && i > 0) ++arcs;
    lit = now;
  }
  // An arc across the starting angle counts once.
  if (firstLit && !lit) ++arcs;
  return arcs;
}

TEST_F(FlareEffectTest, RaysAreSymmetricAndAsManyAsAskedFor) {
  SetFloat(*effect, kCoreSize, 0.0f);
  SetFloat(*effect, kHaloSize, 0.0f);
  SetFloat(*effect, kRayLength, 200.0f);  // 40 pixels
  SetFloat(*effect, kRayWidth, 20.0f);    // 4 pixels at the centre
  const struct {
    float rays, angle;
    bool quarterTurn;  // four-fold as well
  } cases[] = {{4, 0, true}, {8, 22.5f, true}, {3, -90, false}, {5, 90, false}, {16, -90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rays);
    SetFloat(*effect, kRays, c.rays);
    SetFloat(*effect, kRayAngle, c.angle);
    const Bitmap& frame = DrawTo(60);
    EXPECT_EQ(ArcsAround(frame, 22.0), static_cast<int32_t>(c.rays));
    // Every case has a ray pointing straight up or down at 90 degrees from
    // one pointing sideways, or is mirrored left to right.
    int32_t worstMirror = 0, worstTurn = 0;
    for (int32_t dy = -45; dy <= 45; ++dy) {
      for (int32_t dx = -45; dx <= 45; ++dx) {
        const int32_t v = Green(frame, 100 + dx, 100 + dy);
        worstMirror = std::max(worstMirror, std::abs(v - Green(frame, 100 - dx, 100 + dy)));
        if (c.quarterTurn) worstTurn = std::max(worstTurn, std::abs(v - Green(frame, 100 - dy, 100 + dx)));
      }
    }
    EXPECT_LE(worstMirror, 1);
    EXPECT_LE(worstTurn, 1);
  }
  // Sixteen at most.
  SetFloat(*effect, kRays, 40.0f);
  EXPECT_EQ(GetFloat(*effect, kRays), 16.0f);
  // Rays of no length or less are not drawn (they drew like their positive
  // length, or a dot at 0).
  for (const float length : {0.0f, -200.0f}) {
    SCOPED_TRACE(length);
    SetFloat(*effect, kRayLength, length);
    const Bitmap& none = DrawTo(60);
    EXPECT_EQ(ArcsAround(none, 22.0), 0);
    EXPECT_EQ(Green(none, 100, 100), 0);
  }
}

TEST_F(FlareEffectTest, FlickerIsTheFlaresOwnAndTheSameAfterASeek) {
  SetFloat(*effect, kFlicker, 1.0f);
  SetFloat(*effect, kRays, 4.0f);
  // In order, every frame drawn, the centre's brightness changes from frame
  // to frame.
  host.ResetRandom();
  effect->Rewind(0);
  std::vector<int32_t> centre;
  for (int32_t f = 0; f <= 80; ++f) {
    host.SetFrameSize(kSide, kSide);
    effect->Update(f);
    if (f >= 60) centre.push_back(Green(host.Frame(), 100, 100));
  }
  const std::vector<uint8_t> inOrder(host.Frame().GetBits(), host.Frame().GetBits() + kSide * kSide * 4);
  const int32_t draws = host.randomCount;
  std::sort(centre.begin(), centre.end());
  EXPECT_GT(std::unique(centre.begin(), centre.end()) - centre.begin(), 10);
  // A seek: frames simulated, the last one drawn.
  host.ResetRandom();
  host.randomCount = 0;
  effect->Rewind(0);
  for (int32_t f = 0; f < 80; ++f) effect->Simulate(f);
  host.SetFrameSize(kSide, kSide);
  effect->Update(80);
  EXPECT_TRUE(std::vector<uint8_t>(host.Frame().GetBits(), host.Frame().GetBits() + kSide * kSide * 4) == inOrder);
  // The flicker draws nothing from the host: the same numbers without it.
  SetFloat(*effect, kFlicker, 0.0f);
  host.randomCount = 0;
  DrawTo(80);
  EXPECT_EQ(host.randomCount, draws);

  // The brightness itself: 1 - flicker × n, n in [0, 1) from the seed and the
  // age; flicker held to 0 .. 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t age = 0; age < 200; ++age) {
    const float b = FlareEffect::Brightness(12345, age, 0.4f, 0.16f);
    EXPECT_GE(b, 0.6f);
    EXPECT_LE(b, 1.0f);
    EXPECT_EQ(b, FlareEffect::Brightness(12345, age, 0.4f, 0.16f));
    EXPECT_EQ(FlareEffect::Brightness(12345, age, 0.0f, 0.16f), 1.0f);
    EXPECT_EQ(FlareEffect::Brightness(12345, age, nan, 0.16f), 1.0f);
    EXPECT_GE(FlareEffect::Brightness(12345, age, 5.0f, 0.16f), 0.0f);
  }
  EXPECT_NE(FlareEffect::Brightness(1, 10, 1.0f, 0.16f), FlareEffect::Brightness(2, 10, 1.0f, 0.16f));
}

// A flare twinkles: its brightness moves smoothly between random levels,
// flickerFrequency of them a second, instead of jumping every frame.
TEST_F(FlareEffectTest, FlickerTwinklesSmoothlyAtItsFrequency) {
  SetFloat(*effect, kFlicker, 1.0f);
  SetFloat(*effect, kFlickerFrequency, 2.0f);
  EXPECT_EQ(GetFloat(*effect, kFlickerFrequency), 2.0f);
  host.ResetRandom();
  effect->Rewind(0);
  std::vector<int32_t> centre;
  for (int32_t f = 0; f <= 160; ++f) {
    host.SetFrameSize(kSide, kSide);
    effect->Update(f);
    if (f >= 40) centre.push_back(Green(host.Frame(), 100, 100));
  }
  int32_t largestStep = 0;
  for (std::size_t i = 1; i < centre.size(); ++i)
    largestStep = std::max(largestStep, std::abs(centre[i] - centre[i - 1]));
  const auto [darkest, brightest] = std::minmax_element(centre.begin(), centre.end());
  // Two levels a second at 25 frames a second: a frame eases at most 0.12
  // of the way from one level to the next.
  EXPECT_LE(largestStep, 32);
  EXPECT_GT(*brightest - *darkest, 100);
  // No frequency: one level for the flare's whole life.
  for (int32_t age = 0; age < 100; ++age) {
    EXPECT_EQ(FlareEffect::Brightness(77, age, 1.0f, 0.0f), FlareEffect::Brightness(77, 0, 1.0f, 0.0f));
  }
}

// sizeTrack scales every size of the flares born at its time, as
// ParticleEffect's scales its sprites.
TEST_F(FlareEffectTest, TheSizeTrackScalesNewFlares) {
  const float small[] = {0.5f}, large[] = {2.0f};
  ASSERT_EQ(effect->InsertKey(kSizeTrack, 0.0f, small), 1);
  ASSERT_EQ(effect->InsertKey(kSizeTrack, 2.0f, large), 1);
  SetFloat(*effect, kFramesBetweenEmissions, 25.0f);
  effect->Rewind(0);
  std::vector<float> sizes;
  for (int32_t f = 0; f <= 50; ++f) {
    effect->Update(f);
    if (f % 25 == 0) sizes.push_back(static_cast<const FlareParticle*>(effect->Particles().back())->sizeAtBirth);
  }
  ASSERT_EQ(sizes.size(), 3u);
  // Born at 0, 1 and 2 seconds.
  EXPECT_FLOAT_EQ(sizes[0], 0.5f);
  EXPECT_FLOAT_EQ(sizes[1], 1.25f);
  EXPECT_FLOAT_EQ(sizes[2], 2.0f);
}

TEST_F(FlareEffectTest, LensGhostsLieOnTheLineThroughTheFrameCentreInTheirTint) {
  // The flare at the centre of pixel (50, 50): ghost 1 at the frame's
  // centre, ghost 2 as far beyond it.
  shape.birthPosition = {50.5f / kSide, 50.5f / kSide};
  SetFloat(*effect, kHaloSize, 30.0f);
  SetFloat(*effect, kGhostSpacing, 1.0f);
  SetFloat(*effect, kGhostSize, 50.0f);  // 10 pixels in radius
  SetFloat(*effect, kGhostGrowth, 2.0f);
  SetFloat(*effect, kGhostAlpha, 0.5f);
  const Bitmap& none = DrawTo(60);
  EXPECT_EQ(Green(none, 100, 100), 0);
  SetFloat(*effect, kLensGhosts, 2.0f);
  const Bitmap& frame = DrawTo(60);
  // The first ghost's centre: the flare's colour (white) × the tint × the
  // ghost opacity.
  const uint8_t* first = frame.PixelAddress(100, 100);
  EXPECT_NEAR(first[2], 140 * 0.5, 2);
  EXPECT_NEAR(first[1], 200 * 0.5, 2);
  EXPECT_NEAR(first[0], 255 * 0.5, 2);
  // The second is twice as large: lit 15 pixels from its centre, where the
  // first is not.
  EXPECT_GT(Green(frame, 149 + 15, 149), 20);
  EXPECT_EQ(Green(frame, 100 + 15, 100), 0);
  // Nothing between them, nor off the line.
  EXPECT_EQ(Green(frame, 125, 125), 0);
  EXPECT_EQ(Green(frame, 149, 60), 0);
}

}  // namespace
}  // namespace motes::testing
