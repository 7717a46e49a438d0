// Bursts, the same for every type whose particles burst (ParticleEffect,
// TrailEffect, SparkEffect): children born where a particle ends or first
// bounces, spread evenly and round on the screen, following the burst's
// tracks, never bursting again unless asked, within the effect's limit and
// one update's births, with a flash that stays where the burst was.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

#include "effects/burst_mark.h"
#include "effects/particle.h"
#include "effects/spark_particle.h"
#include "effects/trail_particle.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

template <class Effect>
struct RecordOf;
template <>
struct RecordOf<ParticleEffect> {
  using type = Particle;
};
template <>
struct RecordOf<TrailEffect> {
  using type = TrailParticle;
};
template <>
struct RecordOf<SparkEffect> {
  using type = SparkParticle;
};

constexpr float kPi = 3.14159265358979f;

void Blank(RecordingHost& host) {
  Bitmap& frame = host.Frame();
  std::memset(frame.GetBits(), 0, static_cast<std::size_t>(frame.GetStride()) * frame.GetHeight());
}
// A frame twice as wide as it is high, with the host's vertical direction
// factor for it: a burst that is round on the screen has children twice as
// fast in frame heights as in frame widths when they fly up or down.
constexpr int32_t kWidth = 200, kHeight = 100;

template <class T>
class BurstTest : public EffectTest {
 protected:
  using Record = typename RecordOf<T>::type;

  void SetUp() override {
    host.SetFrameSize(kWidth, kHeight);
    host.scaleFactors[2] = 2.0f;
    effect = Make<T>();
    // One parent, at a fixed speed, that lives five steps; no variation.
    for (const char* key : {kSizeVariation, kSpeedVariation, kLifetimeVariation, kGravity, kBurstSpeedVariation,
                            kBurstLifetimeVariation, kBurstSizeVariation}) {
      ASSERT_TRUE(SetFloat(*effect, key, 0.0f)) << key;
    }
    // Sparks: no air and no floor unless a test asks (other types have no
    // such keys).
    SetFloat(*effect, kDrag, 0.0f);
    SetBits(*effect, kFloor, 0);
    SetFloat(*effect, kLifetime, 5.0f);
    SetFloat(*effect, kParticlesPerEmission, 1.0f);
    SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
    SetFloat(*effect, kSpeed, 80.0f);  // 0.02 frame widths a step
    SetFloat(*effect, kBurstCount, 8.0f);
    SetFloat(*effect, kBurstSpeed, 400.0f);  // 0.1 frame widths = 20 pixels a step
    SetFloat(*effect, kBurstLifetime, 6.0f);
    SetFloat(*effect, kBurstSize, 30.0f);
    shape.birthPosition = {0.4f, 0.3f};
    shape.birthDirection = {0.0f, 1.0f};
  }

  std::vector<const Record*> Records() const {
    std::vector<const Record*> records;
    for (const ParticleBase* p : effect->Particles()) records.push_back(static_cast<const Record*>(p));
    return records;
  }
  // Runs frames [from, to).
  void Run(int32_t from, int32_t to) {
    for (int32_t f = from; f < to; ++f) {
      shape.Update(f);
      effect->Update(f);
    }
  }
  // A velocity in pixels a step.
  static Point2 Pixels(Point2 v) { return {v.x * kWidth, v.y * kHeight}; }

  std::unique_ptr<T> effect;
};

using BurstingTypes = ::testing::Types<ParticleEffect, TrailEffect, SparkEffect>;
TYPED_TEST_SUITE(BurstTest, BurstingTypes);

TYPED_TEST(BurstTest, AParticleThatEndsBurstsIntoChildrenEvenlyRoundOnTheScreenThatDoNotBurstAgain) {
  auto& fx = *this->effect;
  fx.Rewind(0);
  this->Run(0, 4);
  ASSERT_EQ(this->Records().size(), 1u);
  const Point2 parentVelocity = this->Records()[0]->velocity;
  Point2 end = this->Records()[0]->position;
  end += parentVelocity;
  const int32_t draws = this->host.randomCount;
  this->Run(4, 5);
  // Four random numbers a child: its place in its slice, speed, lifetime,
  // size.
  EXPECT_EQ(this->host.randomCount - draws, 8 * 4);
  const auto children = this->Records();
  ASSERT_EQ(children.size(), 8u);
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    const auto* c = children[i];
    EXPECT_EQ(c->age, 0);
    EXPECT_EQ(c->lifetime, 6);
    EXPECT_EQ(burst_mark::Generation(c->burst), 1);
    EXPECT_FALSE(burst_mark::IsFlash(c->burst));
    EXPECT_NEAR(c->position.x, end.x, 1e-6f);
    EXPECT_NEAR(c->position.y, end.y, 1e-6f);
    EXPECT_FLOAT_EQ(c->size, 0.03f);
    // 20 pixels a step whichever way it flies: round on the screen.
    const Point2 v = this->Pixels(c->velocity);
    EXPECT_NEAR(std::hypot(v.x, v.y), 20.0f, 1e-3f);
    // Child i in the i-th eighth of the full turn, measured clockwise from
    // the parent's direction (down).
    const float angle = std::atan2(-v.x, v.y) * 180.0f / kPi;
    EXPECT_GE(angle, -180.0f + 45.0f * static_cast<float>(i) - 1e-3f);
    EXPECT_LE(angle, -180.0f + 45.0f * static_cast<float>(i + 1) + 1e-3f);
  }
  // The children live their six steps and end without bursting.
  this->Run(5, 11);
  EXPECT_EQ(fx.GetLiveCount(), 0);
}

TYPED_TEST(BurstTest, TheFanTurnsByBurstAngleFromTheParentsDirection) {
  auto& fx = *this->effect;
  // Back up from a falling parent, within 30 degrees either side: a splash.
  SetFloat(fx, kBurstAngle, 180.0f);
  SetFloat(fx, kBurstSpread, 30.0f);
  fx.Rewind(0);
  this->Run(0, 5);
  const auto children = this->Records();
  ASSERT_EQ(children.size(), 8u);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Point2 v = this->Pixels(children[i]->velocity);
    // Clockwise from straight up on the screen.
    const float angle = std::atan2(v.x, -v.y) * 180.0f / kPi;
    EXPECT_GE(angle, -30.0f + 7.5f * static_cast<float>(i) - 1e-3f) << i;
    EXPECT_LE(angle, -30.0f + 7.5f * static_cast<float>(i + 1) + 1e-3f) << i;
  }
}

TYPED_TEST(BurstTest, ABounceBurstEndsTheParentWhereItBouncedAndTheChildrenTakeItsBouncedVelocity) {
  auto& fx = *this->effect;
  SetFloat(fx, kSpeed, 800.0f);    // 0.2 a step: over the floor in the first step
  SetFloat(fx, kGravity, 400.0f);  // 0.1 a step more every step
  SetFloat(fx, kLifetime, 100.0f);
  SetFloat(fx, kBurstLifetime, 100.0f);
  SetFloat(fx, kBounce, 0.5f);
  SetFloat(fx, kRestitution, 0.5f);
  SetBits(fx, kFloor, 1);
  SetBits(fx, kBurstOnDeath, 0);
  SetBits(fx, kBurstOnBounce, 1);
  // Every child flies on as the parent would have, bounced.
  SetFloat(fx, kBurstSpread, 0.0f);
  SetFloat(fx, kBurstSpeed, 0.0f);
  SetFloat(fx, kBurstInherit, 1.0f);
  this->shape.birthPosition = {0.5f, 0.9f};
  for (const bool burst : {true, false}) {
    SCOPED_TRACE(burst);
    SetBits(fx, kBurstOnBounce, burst ? 1 : 0);
    fx.Rewind(0);
    this->Run(0, 1);
    const auto records = this->Records();
    if (!burst) {
      // Without the burst the one particle bounces and flies on.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_LT(records[0]->velocity.y, 0.0f);
      EXPECT_EQ(records[0]->burst, 0);
      continue;
    }
    ASSERT_EQ(records.size(), 8u);
    for (const auto* c : records) {
      EXPECT_EQ(burst_mark::Generation(c->burst), 1);
      EXPECT_LT(c->velocity.y, 0.0f);
      EXPECT_NEAR(c->velocity.x, 0.0f, 1e-6f);
      EXPECT_EQ(c->velocity, records[0]->velocity);
      EXPECT_EQ(c->position, records[0]->position);
    }
    // Up and back down: the children bounce off the floor without bursting.
    this->Run(1, 12);
    EXPECT_EQ(this->Records().size(), 8u);
    for (const auto* c : this->Records()) EXPECT_FALSE(burst_mark::IsSpent(c->burst));
  }
}

TYPED_TEST(BurstTest, ChildrenFollowTheBurstTracksAndWithoutThemKeepTheParentsColour) {
  auto& fx = *this->effect;
  const float red[] = {255, 0, 0, 255}, green[] = {0, 255, 0, 200}, twice[] = {2.0f};
  fx.InsertKey(kColorOverLife, 0.0f, red);
  fx.InsertKey(kBurstColorOverLife, 0.0f, green);
  fx.InsertKey(kBurstSizeOverLife, 0.0f, twice);
  fx.Rewind(0);
  this->Run(0, 7);
  auto children = this->Records();
  ASSERT_EQ(children.size(), 8u);
  for (const auto* c : children) {
    EXPECT_EQ(std::vector<uint8_t>(c->color, c->color + 4), (std::vector<uint8_t>{0, 255, 0, 200}));
    EXPECT_FLOAT_EQ(c->size, 0.06f);
  }
  ASSERT_EQ(fx.ClearKeys(kBurstColorOverLife), 1);
  fx.Rewind(0);
  this->Run(0, 7);
  children = this->Records();
  ASSERT_EQ(children.size(), 8u);
  for (const auto* c : children) {
    EXPECT_EQ(std::vector<uint8_t>(c->color, c->color + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  }
}

TYPED_TEST(BurstTest, GenerationsTheLimitAndOneUpdatesBirthsBoundTheChildren) {
  auto& fx = *this->effect;
  SetFloat(fx, kBurstCount, 4.0f);
  SetFloat(fx, kBurstLifetime, 2.0f);
  struct Case {
    float generations;
    float limit;
    std::size_t children;  // 4 children, then 16 grandchildren
    std::size_t grandchildren;
  } cases[] = {{1.0f, 1000.0f, 4, 0}, {2.0f, 1000.0f, 4, 16}, {2.0f, 10.0f, 4, 10}, {4.0f, 1000.0f, 4, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.generations << " generations, limit " << c.limit);
    SetFloat(fx, kBurstGenerations, c.generations);
    SetFloat(fx, kLimit, c.limit);
    fx.Rewind(0);
    this->Run(0, 5);
    EXPECT_EQ(this->Records().size(), c.children);
    this->Run(5, 7);
    EXPECT_EQ(this->Records().size(), c.grandchildren);
    for (const auto* r : this->Records()) EXPECT_EQ(burst_mark::Generation(r->burst), 2);
    // With four generations allowed the grandchildren burst too; these live
    // two steps and stop there (no second emission for a thousand frames).
    this->Run(7, 9);
    EXPECT_EQ(this->Records().size(), c.generations >= 3.0f ? 64u : 0u);
  }

  // Twenty parents end in one update with a thousand children each: only
  // as many burst as one update may bear (16 × 1024 = 16384).
  SetFloat(fx, kBurstGenerations, 1.0f);
  SetFloat(fx, kLimit, 100000.0f);
  SetFloat(fx, kParticlesPerEmission, 20.0f);
  SetFloat(fx, kBurstCount, 1024.0f);
  fx.Rewind(0);
  this->Run(0, 5);
  EXPECT_EQ(fx.GetLiveCount(), 16384);
}

TYPED_TEST(BurstTest, TheFlashIsOneMoreChildThatStaysWhereTheBurstWasAndNeverBursts) {
  auto& fx = *this->effect;
  SetFloat(fx, kGravity, 100.0f);
  SetFloat(fx, kBurstFlash, 80.0f);
  SetFloat(fx, kBurstGenerations, 4.0f);
  // Red children: the flash is their colour whitened, the only green light.
  const float red[] = {255, 0, 0, 255};
  fx.InsertKey(kBurstColorOverLife, 0.0f, red);
  fx.Rewind(0);
  this->Run(0, 5);
  const auto records = this->Records();
  ASSERT_EQ(records.size(), 9u);
  // The flash first, then the children.
  const auto* flash = records[0];
  EXPECT_TRUE(burst_mark::IsFlash(flash->burst));
  for (std::size_t i = 1; i < records.size(); ++i) EXPECT_FALSE(burst_mark::IsFlash(records[i]->burst));
  EXPECT_EQ(flash->velocity, Point2());
  EXPECT_EQ(flash->gravity, Point2());
  EXPECT_FLOAT_EQ(flash->size, 0.08f);
  // A quarter of a second at 25 frames a second.
  EXPECT_EQ(flash->lifetime, 6);
  const Point2 where = flash->position;

  // The flash lights the picture round the burst.
  auto litRound = [&] {
    Blank(this->host);
    this->Run(5, 6);
    int64_t lit = 0;
    const int32_t cx = static_cast<int32_t>(where.x * kWidth), cy = static_cast<int32_t>(where.y * kHeight);
    for (int32_t y = std::max(cy - 8, 0); y < std::min(cy + 8, kHeight); ++y) {
      for (int32_t x = std::max(cx - 8, 0); x < std::min(cx + 8, kWidth); ++x) {
        lit += this->host.Frame().PixelAddress(x, y)[1];
      }
    }
    return lit;
  };
  const int64_t withFlash = litRound();
  EXPECT_EQ(this->Records()[0]->position, where) << "the flash stays";
  SetFloat(fx, kBurstFlash, 0.0f);
  fx.Rewind(0);
  this->Run(0, 5);
  EXPECT_EQ(litRound(), 0);
  EXPECT_GT(withFlash, 5000);

  // The flash ends without children of its own; each of the eight children
  // bursts (four generations allowed) into its own flash and eight more.
  SetFloat(fx, kBurstFlash, 80.0f);
  fx.Rewind(0);
  this->Run(0, 11);
  EXPECT_EQ(fx.GetLiveCount(), 8 * 9);
  for (const auto* r : this->Records()) EXPECT_EQ(burst_mark::Generation(r->burst), 2);
}

TYPED_TEST(BurstTest, ASphereFillsTheDiscAndTheGlowLightsRoundEveryChild) {
  auto& fx = *this->effect;
  SetBits(fx, kBurstSphere, 1);
  SetFloat(fx, kBurstCount, 64.0f);
  fx.Rewind(0);
  this->Run(0, 4);
  const int32_t draws = this->host.randomCount;
  this->Run(4, 5);
  // One more random number a child: its latitude.
  EXPECT_EQ(this->host.randomCount - draws, 64 * 5);
  std::vector<float> speeds;
  for (const auto* c : this->Records()) {
    const Point2 v = this->Pixels(c->velocity);
    speeds.push_back(std::hypot(v.x, v.y));
  }
  ASSERT_EQ(speeds.size(), 64u);
  EXPECT_LE(*std::max_element(speeds.begin(), speeds.end()), 20.0f + 1e-3f);
  // Latitudes uniform in sine: a third of a sphere's points are seen within
  // 0.75 of its radius.
  const auto inner = std::count_if(speeds.begin(), speeds.end(), [](float s) { return s < 15.0f; });
  EXPECT_GT(inner, 8);
  EXPECT_LT(inner, 40);

  SetBits(fx, kBurstSphere, 0);
  SetFloat(fx, kBurstCount, 8.0f);
  auto frameSum = [&] {
    fx.Rewind(0);
    this->Run(0, 5);
    Blank(this->host);
    this->Run(5, 6);
    const Bitmap& frame = this->host.Frame();
    int64_t sum = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) sum += frame.PixelAddress(x, y)[1];
    }
    return sum;
  };
  const float white[] = {255, 255, 255, 255};
  fx.InsertKey(kBurstColorOverLife, 0.0f, white);
  const int64_t plain = frameSum();
  SetFloat(fx, kBurstGlow, 60.0f);
  // Each glow, 12 pixels in radius round a child 6 pixels across, adds
  // several thousand to the green channel's sum.
  EXPECT_GT(frameSum(), plain + 8 * 3000);
}

}  // namespace
}  // namespace motes::testing
