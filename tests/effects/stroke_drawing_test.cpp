// The vector-drawn looks on a display whose pixels are not square: round
// on the display (stretched down by the pixel aspect in the frame's
// pixels) and as thick one way as the other, as sprites are.
#include "effects/stroke_drawing.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"
#include "tests/support/lit_box.h"

namespace motes::testing {
namespace {

class StrokeDrawingTest : public EffectTest {
 protected:
  // One particle of `effect`, born in the middle moving along `direction`,
  // drawn for `frames` frames on a 200 × 200 frame whose pixels show
  // `aspect` times as wide as high: the extent of the last frame.
  LitBox Drawn(ParticleSystemEffect& effect, float aspect, Point2 direction, int32_t frames = 50) {
    SetFloat(effect, kParticlesPerEmission, 1.0f);
    SetFloat(effect, kFramesBetweenEmissions, 1000.0f);
    SetFloat(effect, kLifetime, 200.0f);
    SetFloat(effect, kLifetimeVariation, 0.0f);
    SetFloat(effect, kSizeVariation, 0.0f);
    SetFloat(effect, kSpeedVariation, 0.0f);
    SetFloat(effect, kGravity, 0.0f);
    shape.birthPosition = {0.5f, 0.5f};
    shape.birthDirection = direction;
    effect.Rewind(0);
    for (int32_t frame = 0; frame < frames; ++frame) {
      host.SetFrameSize(200, 200);
      ShowSquarePixels(host, aspect);
      effect.Update(frame);
    }
    return LitBoxOf(host.Frame());
  }
};

// A look round on the display is `aspect` times as many pixels high as wide.
TEST_F(StrokeDrawingTest, RoundLooksAreRoundOnTheDisplay) {
  const struct {
    const char* look;
    std::function<std::unique_ptr<ParticleSystemEffect>(RecordingHost&)> make;
  } cases[] = {
      {"smoke's built-in puff",
       [](RecordingHost& h) {
         auto e = std::make_unique<SmokeEffect>(&h, TestOwner());
         for (const char* key : {kSpeed, kBuoyancy, kTurbulence, kSpin}) SetFloat(*e, key, 0.0f);
         SetFloat(*e, kGrowth, 1.0f);
         SetFloat(*e, kSize, 300.0f);  // 60 pixels across
         SetFloat(*e, kDensity, 1.0f);
         return e;
       }},
      {"a flare's glow",
       [](RecordingHost& h) {
         auto e = std::make_unique<FlareEffect>(&h, TestOwner());
         SetFloat(*e, kSpeed, 0.0f);
         SetFloat(*e, kRays, 0.0f);
         SetFloat(*e, kFlicker, 0.0f);
         SetFloat(*e, kHaloSize, 120.0f);  // 24 pixels
         SetFloat(*e, kFalloff, 0.5f);
         return e;
       }},
      {"a flare's rays",
       [](RecordingHost& h) {
         auto e = std::make_unique<FlareEffect>(&h, TestOwner());
         SetFloat(*e, kSpeed, 0.0f);
         SetFloat(*e, kCoreSize, 0.0f);
         SetFloat(*e, kHaloSize, 0.0f);
         SetFloat(*e, kFlicker, 0.0f);
         SetFloat(*e, kRayLength, 150.0f);  // 30 pixels
         SetFloat(*e, kRayWidth, 20.0f);
         return e;
       }},
      {"a lens ghost",
       [](RecordingHost& h) {
         auto e = std::make_unique<FlareEffect>(&h, TestOwner());
         SetFloat(*e, kSpeed, 0.0f);
         SetFloat(*e, kCoreSize, 0.0f);
         SetFloat(*e, kHaloSize, 0.0f);
         SetFloat(*e, kRays, 0.0f);
         SetFloat(*e, kFlicker, 0.0f);
         SetFloat(*e, kLensGhosts, 1.0f);
         SetFloat(*e, kGhostSize, 100.0f);  // 20 pixels
         SetFloat(*e, kGhostAlpha, 1.0f);
         return e;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.look);
    std::unique_ptr<ParticleSystemEffect> effect = c.make(host);
    effect->SetShape(&shape);
    for (const float aspect : {1.0f, 2.0f, 0.5f}) {
      SCOPED_TRACE(aspect);
      const LitBox e = Drawn(*effect, aspect, {0.0f, 0.0f});
      ASSERT_GT(e.width, 10);
      EXPECT_NEAR(static_cast<double>(e.height) / e.width, aspect, 0.1 * aspect);
    }
  }
}

// A ribbon or a streak is as thick on the display lying as standing.
TEST_F(StrokeDrawingTest, StrokesAreAsThickAcrossAsDown) {
  auto trail = [](RecordingHost& h) {
    auto e = std::make_unique<TrailEffect>(&h, TestOwner());
    SetFloat(*e, kTrailWidth, 60.0f);  // 12 pixels
    SetFloat(*e, kTailWidth, 1.0f);
    SetFloat(*e, kSpeed, 8.0f);
    return std::unique_ptr<ParticleSystemEffect>(std::move(e));
  };
  auto spark = [](RecordingHost& h) {
    auto e = std::make_unique<SparkEffect>(&h, TestOwner());
    SetFloat(*e, kSparkWidth, 60.0f);
    SetFloat(*e, kTailWidth, 1.0f);
    SetFloat(*e, kSpeed, 20.0f);
    SetFloat(*e, kDrag, 0.0f);
    SetBits(*e, kFloor, 0);
    return std::unique_ptr<ParticleSystemEffect>(std::move(e));
  };
  for (const auto& [look, make] : {std::pair<const char*, decltype(+trail)>{"a trail", +trail},
                                   std::pair<const char*, decltype(+trail)>{"a spark", +spark}}) {
    SCOPED_TRACE(look);
    for (const float aspect : {1.0f, 2.0f}) {
      SCOPED_TRACE(aspect);
      std::unique_ptr<ParticleSystemEffect> lying = make(host);
      lying->SetShape(&shape);
      const int32_t acrossThickness = Drawn(*lying, aspect, {1.0f, 0.0f}).height;
      std::unique_ptr<ParticleSystemEffect> standing = make(host);
      standing->SetShape(&shape);
      const int32_t downThickness = Drawn(*standing, aspect, {0.0f, 1.0f}).width;
      ASSERT_GT(downThickness, 8);
      EXPECT_NEAR(static_cast<double>(acrossThickness) / downThickness, aspect, 0.15 * aspect);
    }
  }
}

}  // namespace
}  // namespace motes::testing
