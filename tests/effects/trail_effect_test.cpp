// TrailEffect: its trail length, the ring of past positions each trail
// keeps (and keeps across a change of length), its births, and that it has
// no sprite list.
#include "effects/trail_effect.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "effects/trail_particle.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

class TrailEffectTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    effect = Make<TrailEffect>();
    for (const char* key : {kSizeVariation, kSpeedVariation, kLifetimeVariation}) SetFloat(*effect, key, 0.0f);
    SetFloat(*effect, kLifetime, 200.0f);
    SetFloat(*effect, kGravity, 4.0f);
    shape.birthDirection = {0.6f, -0.8f};
  }
  // One trail only: born at frame 0, no more births for a long while.
  void OneTrail() {
    SetFloat(*effect, kParticlesPerEmission, 1.0f);
    SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  }
  const TrailParticle& Only() const {
    EXPECT_EQ(effect->Particles().size(), 1u);
    return *static_cast<const TrailParticle*>(effect->Particles()[0]);
  }
  std::unique_ptr<TrailEffect> effect;
};

TEST_F(TrailEffectTest, TrailLengthIsAWholeNumberFrom1To256AndSizesEachTrailsMemory) {
  const struct {
    float written;
    int32_t stored;
  } cases[] = {{20.9f, 20},   {0.0f, 1},     {-5.0f, 1},   {1.0f, 1},
               {256.0f, 256}, {300.0f, 256}, {1e30f, 256}, {std::numeric_limits<float>::quiet_NaN(), 1}};
  OneTrail();
  int32_t frame = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_TRUE(SetFloat(*effect, kTrailLength, c.written));
    EXPECT_EQ(GetFloat(*effect, kTrailLength), static_cast<float>(c.stored));
    effect->Update(frame++);
    // A header and one position (two floats) per step of the trail.
    EXPECT_EQ(effect->Particles().SideSize(), 8u + 8u * static_cast<std::size_t>(c.stored));
    EXPECT_EQ(effect->RingOf(Only()).Capacity(), c.stored);
  }
}

TEST_F(TrailEffectTest, EachTrailHoldsTheNewestPositionsAndKeepsThemWhenItsLengthChanges) {
  OneTrail();
  SetFloat(*effect, kTrailLength, 5.0f);
  // positions[f]: where the trail's head is after the update of frame f.
  std::vector<Point2> positions;
  auto run = [&](int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
      effect->Update(static_cast<int32_t>(positions.size()));
      positions.push_back(Only().position);
    }
  };
  auto expectRing = [&](int32_t count) {
    const TrailRing ring = effect->RingOf(Only());
    ASSERT_EQ(ring.Count(), count);
    // Newest first: the head's place one step back, two steps back, ...
    for (int32_t age = 0; age < count; ++age) {
      EXPECT_EQ(ring.At(age), positions[positions.size() - 2 - static_cast<std::size_t>(age)]) << age;
    }
  };
  run(1);
  // The birth frame's step already left the place of birth behind.
  EXPECT_EQ(effect->RingOf(Only()).Count(), 1);
  EXPECT_EQ(effect->RingOf(Only()).At(0), shape.birthPosition);
  positions.insert(positions.begin(), shape.birthPosition);
  run(3);
  expectRing(4);
  run(4);
  expectRing(5);
  // Shorter: the three newest stay (the next step adds one and drops one).
  SetFloat(*effect, kTrailLength, 3.0f);
  run(1);
  expectRing(3);
  // Longer: all three stay and the trail grows again.
  SetFloat(*effect, kTrailLength, 40.0f);
  run(1);
  expectRing(4);
  run(30);
  expectRing(34);
}

TEST_F(TrailEffectTest, BirthDrawsWidthSpeedAndLifetimeThenTheTrailFliesUnderGravity) {
  SetFloat(*effect, kTrailWidth, 8.0f);
  SetFloat(*effect, kSpeed, 40.0f);  // 10 per frame at 25 fps
  TrailParticle p(effect.get());
  const int32_t before = host.randomCount;
  p.Spawn(0, 2);
  EXPECT_EQ(host.randomCount - before, 3);
  EXPECT_EQ(p.position, shape.birthPosition);
  EXPECT_FLOAT_EQ(p.size, 0.008f);
  EXPECT_FLOAT_EQ(p.velocity.x, 0.6f * 10.0f * 0.001f);
  EXPECT_FLOAT_EQ(p.velocity.y, -0.8f * 10.0f * 0.001f);
  EXPECT_FLOAT_EQ(p.gravity.y, 1.0f * 0.001f);
  EXPECT_EQ(p.lifetime, 200);
  // Gravity into the velocity, the velocity into the position. A record
  // outside the population has no trail to keep and keeps none.
  const Point2 start = p.position;
  p.Advance();
  EXPECT_EQ(p.velocity, Point2(0.006f, -0.008f + 0.001f));
  EXPECT_EQ(p.position, Point2(start.x + p.velocity.x, start.y + p.velocity.y));
  EXPECT_EQ(effect->RingOf(p).Capacity(), 0);
}

// How many rows of a frame column are lit (the green byte, which every
// colour of these tests has).
int32_t LitRows(const Bitmap& frame, int32_t x) {
  int32_t rows = 0;
  for (int32_t y = 0; y < frame.GetHeight(); ++y) rows += frame.PixelAddress(x, y)[1] > 0 ? 1 : 0;
  return rows;
}

TEST_F(TrailEffectTest, ATrailIsDrawnFromItsHeadBackThroughItsLastStepsNarrowingAndFading) {
  // 200 x 60, one trail from (20, 30) to the right at 4 pixels a frame,
  // remembering 10 frames: after frame 19 its head is at x = 100 and its
  // oldest position at x = 60. 12 pixels wide at the head, 6 at the tail.
  host.SetFrameSize(200, 60);
  ShowSquarePixels(host);
  OneTrail();
  SetFloat(*effect, kLifetime, 100.0f);  // no fade between frames 20 and 80
  SetFloat(*effect, kGravity, 0.0f);
  SetFloat(*effect, kSpeed, 4.0f / 200.0f / 0.00025f);
  SetFloat(*effect, kTrailLength, 10.0f);
  SetFloat(*effect, kTrailWidth, 60.0f);
  SetFloat(*effect, kTailWidth, 0.5f);
  SetFloat(*effect, kFeather, 0.0f);
  SetBits(*effect, kAdditive, 0);
  shape.birthPosition = {0.1f, 0.5f};
  shape.birthDirection = {1.0f, 0.0f};
  for (int32_t frame = 0; frame < 20; ++frame) {
    host.SetFrameSize(200, 60);
    effect->Update(frame);
  }
  const Bitmap& frame = host.Frame();
  ASSERT_NEAR(Only().position.x * 200.0f, 100.0f, 1e-3f);
  // Lit from the oldest position to the head (and the round ends), dark
  // beyond: the positions of more than 10 frames ago are not drawn.
  for (int32_t x = 0; x < 200; ++x) {
    const bool inside = x >= 61 && x <= 99;
    const bool outside = x <= 54 || x >= 107;
    if (inside) {
      EXPECT_GT(LitRows(frame, x), 0) << x;
    } else if (outside) {
      EXPECT_EQ(LitRows(frame, x), 0) << x;
    }
  }
  // Narrower and dimmer towards the tail.
  EXPECT_NEAR(LitRows(frame, 98), 13, 1);
  EXPECT_NEAR(LitRows(frame, 62), 7, 1);
  EXPECT_GT(frame.PixelAddress(96, 30)[1], 200);
  EXPECT_LT(frame.PixelAddress(64, 30)[1], frame.PixelAddress(80, 30)[1]);
  EXPECT_LT(frame.PixelAddress(80, 30)[1], frame.PixelAddress(96, 30)[1]);

  // The colour along the trail comes from colorOverTrail: a red tail.
  const float white[] = {255, 255, 255, 255}, red[] = {255, 0, 0, 255};
  effect->InsertKey(kColorOverTrail, 0.0f, white);
  effect->InsertKey(kColorOverTrail, 1.0f, red);
  SetFloat(*effect, kTailAlpha, 1.0f);
  host.SetFrameSize(200, 60);
  effect->Update(20);
  const uint8_t* tail = host.Frame().PixelAddress(66, 30);
  const uint8_t* head = host.Frame().PixelAddress(100, 30);
  EXPECT_GT(tail[2], 150);
  EXPECT_LT(tail[1], 60);
  EXPECT_GT(head[1], 200);
}

// At the apex of a fast arc the steps are 25 pixels apart; the ribbon is a
// smooth curve through them, not straight pieces that cut the corners
// (2.5 pixels inside the arc at their middles here, more than the ribbon's
// half width).
TEST_F(TrailEffectTest, AFastArcIsDrawnSmoothThroughItsSteps) {
  host.SetFrameSize(200, 300);
  ShowSquarePixels(host);
  OneTrail();
  // 25 pixels a frame across and 50 up, falling back 20 pixels a frame
  // faster every frame (speed and gravity in thousandths × 25 ÷ 100).
  SetFloat(*effect, kSpeed, 56.0f / 200.0f / 0.00025f);
  SetFloat(*effect, kGravity, 20.0f / 300.0f / 0.00025f);
  SetFloat(*effect, kTrailLength, 8.0f);
  SetFloat(*effect, kTrailWidth, 10.0f);  // 2 pixels
  SetFloat(*effect, kTailWidth, 1.0f);
  SetFloat(*effect, kTailAlpha, 1.0f);
  SetFloat(*effect, kFeather, 0.0f);
  SetFloat(*effect, kLifetime, 30.0f);
  shape.birthPosition = {0.1f, 0.8f};
  // In frame heights: 50 pixels of 300 up for 25 of 200 across.
  shape.birthDirection = {25.0f / 200.0f / 0.28f, -50.0f / 300.0f / 0.28f};
  for (int32_t frame = 0; frame < 6; ++frame) {
    host.SetFrameSize(200, 300);
    effect->Update(frame);
  }
  const TrailRing ring = effect->RingOf(Only());
  ASSERT_GE(ring.Count(), 5);
  // The parabola through three steps around the apex, at the middle
  // between the last two: −1/8, 3/4, 3/8 of them.
  int32_t onTheArc = 0;
  for (int32_t k = 1; k + 2 < ring.Count(); ++k) {
    const Point2 a = ring.At(k + 1), b = ring.At(k), c = ring.At(k - 1);
    const float x = (-a.x / 8.0f + b.x * 0.75f + c.x * 0.375f) * 200.0f;
    const float y = (-a.y / 8.0f + b.y * 0.75f + c.y * 0.375f) * 300.0f;
    if (host.Frame().PixelAddress(static_cast<int32_t>(x), static_cast<int32_t>(y))[1] > 100) ++onTheArc;
  }
  EXPECT_EQ(onTheArc, ring.Count() - 3);
}

// The past positions of all the trails stay within one byte budget on
// every build (64 MiB: 32,640 trails of 256 steps); the births past it are
// refused and counted for the host, frame by frame.
TEST_F(TrailEffectTest, TheTrailsMemoryHasOneBudgetAndRefusedBirthsAreCounted) {
  SetFloat(*effect, kTrailLength, 256.0f);
  SetFloat(*effect, kLimit, 1000000.0f);
  SetFloat(*effect, kLifetime, 1000.0f);
  SetFloat(*effect, kParticlesPerEmission, 16384.0f);
  SetFloat(*effect, kFramesBetweenEmissions, 1.0f);
  effect->Rewind(0);
  const int32_t expected[][2] = {{16384, 0}, {32640, 128}, {32640, 16384}};
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    effect->Simulate(f);
    EXPECT_EQ(effect->GetLiveCount(), expected[f][0]);
    EXPECT_EQ(effect->GetRefusedBirths(), expected[f][1]);
    EXPECT_LE(static_cast<int64_t>(effect->Particles().Capacity() * effect->Particles().SideSize()),
              EffectBase::kMaxSideBytes);
  }
  // Shorter trails leave room for more of them.
  SetFloat(*effect, kTrailLength, 16.0f);
  effect->Rewind(0);
  effect->Simulate(0);
  EXPECT_EQ(effect->GetRefusedBirths(), 0);
}

TEST_F(TrailEffectTest, ATrailHasNoSpriteList) {
  host.AddImage("dot.png", 4, 4, 0xffffffffu);
  const int32_t modified = host.modifiedCount;
  EXPECT_EQ(effect->AddImage(u"dot.png", nullptr), 0);
  EXPECT_EQ(effect->AddImageNarrow("dot.png", nullptr), 0);
  EXPECT_EQ(effect->AddResourceImage("dot", 16), 0);
  WideChar path[] = u"dot.png";
  EXPECT_EQ(effect->DoCommand(kAddImageWide, path), 0);
  int32_t index = 0;
  EXPECT_EQ(effect->DoCommand(kRemoveImage, &index), 0);
  float record[8] = {};
  EXPECT_FALSE(effect->SetProperty(kAttachImage, record));
  EXPECT_EQ(effect->GetImageCount(), 0);
  EXPECT_EQ(host.loadCount, 0);
  EXPECT_EQ(host.modifiedCount, modified);
}

}  // namespace
}  // namespace motes::testing
