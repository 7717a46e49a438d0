// Seeking: a Rewind followed by a replay without drawing must bring both
// effect types to exactly the state that drawing every frame in order
// reaches, tracks, random numbers and the edge map included.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "motes/keys.h"
#include "shapes/point_shape.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// Plays each effect to frame kTarget in two ways: DrawInOrder updates frames 0 to 40, Seek
// simulates 0 to 39 and updates just frame 40, and the two pictures must match byte for byte. Both
// first reset the host's random numbers and rewind the effect, then repaint the background and
// update the shape before each step. The effects of a test share one host, one frame and one
// shape, so they run one after the other and each picture is copied out before the next run.
constexpr int32_t kTarget = 40;

// A background with a bright band, so the edge map has edges for the
// particles to meet.
void PaintBackground(RecordingHost& host) {
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      uint8_t* px = frame.PixelAddress(x, y);
      const bool band = y >= 60 && y < 80;
      // Outside the band the first and third channels vary with position: at x = 10, y = 3 the
      // pixel starts 23, 30, 43. Nothing depends on the frame number, so every repaint gives the
      // same picture.
      px[0] = static_cast<uint8_t>(band ? 240 : 20 + x % 7);
      px[1] = static_cast<uint8_t>(band ? 240 : 30);
      px[2] = static_cast<uint8_t>(band ? 240 : 40 + y % 5);
      px[3] = 255;
    }
  }
}

std::vector<uint8_t> FrameBytes(RecordingHost& host) {
  const Bitmap& f = host.Frame();
  const uint8_t* bits = f.GetBits();
  // Copies the whole buffer, stride times height, because the next repaint overwrites the frame.
  return std::vector<uint8_t>(bits, bits + static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    host.Seed(1234);
    host.AddImage("dot.png", 8, 8, 0xc0ffffffu);
  }

  template <class T>
  void Configure(T& effect, bool sprites) {
    effect.SetShape(&shape);
    SetBits(effect, kEdgeInteraction, 1);
    SetFloat(effect, kLifetime, 30.0f);
    SetFloat(effect, kSize, 60.0f);
    SetFloat(effect, kGravity, 4.0f);
    SetFloat(effect, kSpinVariation, 50.0f);
    if (sprites) effect.AddImage(u"dot.png", nullptr);
    const float rate[] = {40.0f}, late[] = {80.0f}, half[] = {0.5f}, one[] = {1.0f};
    const float white[] = {255.0f, 255.0f, 255.0f, 255.0f}, red[] = {255.0f, 40.0f, 40.0f, 128.0f};
    // The rate and size tracks each get two differing keys, so their values move with time and a
    // replay has to pass through the same ones again. For size the factor falls toward 0.5, which
    // takes the base of 60 toward 30.
    effect.InsertKey(kRateTrack, 0.0f, rate);
    effect.InsertKey(kRateTrack, 1.0f, late);
    effect.InsertKey(kSizeOverLife, 0.0f, one);
    effect.InsertKey(kSizeOverLife, 1.0f, half);
    effect.InsertKey(kColorOverLife, 0.0f, white);
    effect.InsertKey(kColorOverLife, 1.0f, red);
    effect.InsertKey(kSizeTrack, 0.0f, one);
    effect.InsertKey(kSizeTrack, 2.0f, half);
    effect.InsertKey(kSpinOverLife, 0.5f, half);
  }

  // Frames 0..target drawn in order.
  std::vector<uint8_t> DrawInOrder(EffectObject& effect) {
    host.ResetRandom();
    effect.Rewind(0);
    for (int32_t f = 0; f <= kTarget; ++f) {
      // Wipes what the last Update drew. Without it earlier particles would stay in the picture,
      // while in Seek, which draws nothing before the target, they would not.
      PaintBackground(host);
      shape.Update(f);
      effect.Update(f);
    }
    return FrameBytes(host);
  }

  // Frames 0..target-1 simulated, then the target drawn.
  std::vector<uint8_t> Seek(EffectObject& effect) {
    host.ResetRandom();
    effect.Rewind(0);
    // Stops before kTarget: the target frame is left to the Update below, so each frame is stepped
    // by one call, as in DrawInOrder.
    for (int32_t f = 0; f < kTarget; ++f) {
      PaintBackground(host);
      shape.Update(f);
      effect.Simulate(f);
    }
    PaintBackground(host);
    shape.Update(kTarget);
    effect.Update(kTarget);
    return FrameBytes(host);
  }

  // The host comes first because the shape is built with its address; members are built in this
  // order and destroyed in reverse, so the host outlives the shape.
  RecordingHost host;
  PointShape shape{&host, TestOwner()};
};

TEST_F(ReplayTest, BothEffectTypesSeekExactly) {
  for (const bool sprites : {false, true}) {
    ParticleEffect particle(&host, TestOwner());
    SetFloat(particle, kBounce, 0.6f);
    Configure(particle, sprites);
    SpriteParticleEffect sprite(&host, TestOwner());
    Configure(sprite, sprites);
    const float angle[] = {0.0f}, turned[] = {90.0f};
    sprite.InsertKey(kAngleOverLife, 0.0f, angle);
    sprite.InsertKey(kAngleOverLife, 1.0f, turned);
    for (EffectObject* effect : {static_cast<EffectObject*>(&particle), static_cast<EffectObject*>(&sprite)}) {
      const std::vector<uint8_t> inOrder = DrawInOrder(*effect);
      const int32_t live = effect->GetLiveCount();
      // Guards against an empty match: two frames with few or no particles could be equal without
      // showing much. The count is also kept for comparison after the seek.
      ASSERT_GT(live, 20);
      // Something was drawn over the background.
      PaintBackground(host);
      // The frame holds the plain background at this point, so a difference shows that the effect
      // left pixels in inOrder.
      EXPECT_TRUE(inOrder != FrameBytes(host)) << "sprites " << sprites;
      // Seeking twice gives the same frame both times.
      EXPECT_TRUE(Seek(*effect) == inOrder) << "sprites " << sprites;
      EXPECT_EQ(effect->GetLiveCount(), live);
      EXPECT_TRUE(Seek(*effect) == inOrder) << "sprites " << sprites;
    }
  }
}

TEST_F(ReplayTest, TrailsAndSparksSeekExactly) {
  TrailEffect trail(&host, TestOwner());
  Configure(trail, false);
  SetFloat(trail, kTrailLength, 16.0f);
  SetFloat(trail, kBounce, 0.5f);
  const float wide[] = {1.5f}, full[] = {255.0f, 255.0f, 255.0f, 255.0f}, dim[] = {255.0f, 128.0f, 64.0f, 0.0f};
  trail.InsertKey(kWidthOverTrail, 0.3f, wide);
  trail.InsertKey(kColorOverTrail, 0.0f, full);
  trail.InsertKey(kColorOverTrail, 1.0f, dim);
  SparkEffect spark(&host, TestOwner());
  Configure(spark, false);
  SetFloat(spark, kSpeed, 250.0f);
  SetFloat(spark, kSplitCount, 3.0f);
  spark.InsertKey(kColorOverStreak, 0.0f, full);
  spark.InsertKey(kColorOverStreak, 1.0f, dim);
  for (EffectObject* effect : {static_cast<EffectObject*>(&trail), static_cast<EffectObject*>(&spark)}) {
    const std::vector<uint8_t> inOrder = DrawInOrder(*effect);
    const int32_t live = effect->GetLiveCount();
    ASSERT_GT(live, 20);
    PaintBackground(host);
    EXPECT_TRUE(inOrder != FrameBytes(host));
    EXPECT_TRUE(Seek(*effect) == inOrder);
    EXPECT_EQ(effect->GetLiveCount(), live);
    // This seek starts from the state the previous one left, so it passes only if the reset and
    // the rewind clear whatever would change the picture.
    EXPECT_TRUE(Seek(*effect) == inOrder);
  }
}

// Children born after the population's step, flashes and glows drawn, a
// second generation of bursts: a seek replays them all without drawing.
TEST_F(ReplayTest, BurstsSeekExactly) {
  ParticleEffect particle(&host, TestOwner());
  TrailEffect trail(&host, TestOwner());
  SparkEffect spark(&host, TestOwner());
  const float gold[] = {255.0f, 200.0f, 80.0f, 255.0f}, gone[] = {255.0f, 60.0f, 20.0f, 0.0f};
  for (ParticleSystemEffect* effect : {static_cast<ParticleSystemEffect*>(&particle),
                                       static_cast<ParticleSystemEffect*>(&trail),
                                       static_cast<ParticleSystemEffect*>(&spark)}) {
    Configure(*effect, false);
    // Replaces the 30 that Configure set, so it has to come after that call.
    SetFloat(*effect, kLifetime, 12.0f);
    SetFloat(*effect, kBurstCount, 6.0f);
    SetFloat(*effect, kBurstLifetime, 8.0f);
    SetFloat(*effect, kBurstGenerations, 2.0f);
    SetFloat(*effect, kBurstFlash, 40.0f);
    SetFloat(*effect, kBurstGlow, 25.0f);
    SetFloat(*effect, kBurstInherit, 0.5f);
    SetBits(*effect, kBurstSphere, 1);
    effect->InsertKey(kBurstColorOverLife, 0.0f, gold);
    effect->InsertKey(kBurstColorOverLife, 1.0f, gone);
  }
  // The sparks burst where they first bounce.
  SetFloat(spark, kSpeed, 250.0f);
  SetBits(spark, kBurstOnBounce, 1);
  for (EffectObject* effect : {static_cast<EffectObject*>(&particle), static_cast<EffectObject*>(&trail),
                               static_cast<EffectObject*>(&spark)}) {
    const std::vector<uint8_t> inOrder = DrawInOrder(*effect);
    const int32_t live = effect->GetLiveCount();
    // There is no comparison with the plain background in this test, so this count is what shows
    // that the run had particles at all.
    ASSERT_GT(live, 20);
    EXPECT_TRUE(Seek(*effect) == inOrder);
    EXPECT_EQ(effect->GetLiveCount(), live);
  }
}

TEST_F(ReplayTest, SmokeAndFlaresSeekExactly) {
  SmokeEffect smoke(&host, TestOwner());
  // Smoke runs with the dot.png sprite and flares without; the choice is fixed for each type here,
  // unlike the first test, which tries both.
  Configure(smoke, true);
  SetFloat(smoke, kTurbulence, 40.0f);
  SetFloat(smoke, kBuoyancy, 3.0f);
  FlareEffect flare(&host, TestOwner());
  Configure(flare, false);
  SetFloat(flare, kFlicker, 1.0f);
  SetFloat(flare, kLensGhosts, 3.0f);
  SetFloat(flare, kRaySpin, 10.0f);
  for (EffectObject* effect : {static_cast<EffectObject*>(&smoke), static_cast<EffectObject*>(&flare)}) {
    const std::vector<uint8_t> inOrder = DrawInOrder(*effect);
    const int32_t live = effect->GetLiveCount();
    ASSERT_GT(live, 20);
    PaintBackground(host);
    EXPECT_TRUE(inOrder != FrameBytes(host));
    EXPECT_TRUE(Seek(*effect) == inOrder);
    EXPECT_EQ(effect->GetLiveCount(), live);
    EXPECT_TRUE(Seek(*effect) == inOrder);
  }
}

}  // namespace
}  // namespace motes::testing
