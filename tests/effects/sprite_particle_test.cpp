/*
 * Exercises single SpriteParticle records directly, outside the effect's own population: birth,
 * stepping, life tracks and sub-frame movement. A record takes its parameters from the effect, its
 * random numbers from the host and its direction from the shape, so these are set up before Spawn.
 * Scripted random numbers make the order and number of draws part of what is checked. Tests of
 * later behaviour skip Spawn and fill in the fields by hand.
 */
#include "effects/sprite_particle.h"

#include <gtest/gtest.h>

#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

class SpriteParticleTest : public EffectTest {
 protected:
  void SetUp() override {
    effect = Make<SpriteParticleEffect>();
    shape.birthDirection = {0.0f, 1.0f};
  }
  // Builds a record without Spawn, so nothing is drawn and the swing length stays zero unless a
  // test sets it. The birth copies matter: an edge hit restores the velocity from them, and life
  // tracks scale them.
  SpriteParticle Start(Point2 position, Point2 velocity, Point2 gravity = {}) {
    SpriteParticle p(effect.get());
    p.lifetime = 100;
    p.position = position;
    p.velocity = p.velocityAtBirth = velocity;
    p.gravity = p.gravityAtBirth = gravity;
    return p;
  }
  std::unique_ptr<SpriteParticleEffect> effect;
};

TEST_F(SpriteParticleTest, SpawnWithoutVariationGivesTheExactParameters) {
  for (const char* key : {kSizeVariation, kSpeedVariation, kSpinVariation, kLifetimeVariation, kSwayAmplitudeVariation,
                          kSwayHalfPeriodVariation}) {
    ASSERT_TRUE(SetFloat(*effect, key, 0.0f));
  }
  SetFloat(*effect, kSpin, 20.0f);        // 5 per frame
  SetFloat(*effect, kSpeed, 40.0f);       // 10 per frame
  host.ScriptRandom({0.5f, 0.5f, 0.0f});  // side: 0 is not above the coin threshold
  SpriteParticle p(effect.get());
  p.Spawn(0, 0);
  // Zero variation does not skip a draw, so the sequence keeps its length whatever the settings.
  EXPECT_EQ(host.randomCount, 8);
  EXPECT_FLOAT_EQ(p.size, 0.03f);
  // Per-frame speeds are in thousandths of the frame: 10 × 0.001.
  EXPECT_FLOAT_EQ(p.velocity.y, 0.01f);
  EXPECT_EQ(p.lifetime, 100);
  EXPECT_FLOAT_EQ(p.spin, 5.0f);
  // Half period 50 → 2 steps per half swing at 25 fps: a swing of 4.
  EXPECT_EQ(p.swingLength, 4);
  EXPECT_EQ(p.swingLengthAtBirth, 4);
  EXPECT_EQ(p.swingCountdown, 4);
  // Direction (0, 1) turned a quarter: (1, 0); amplitude 2 → 0.5 per frame.
  EXPECT_FLOAT_EQ(p.sway.x, 0.0005f);
  // The swing starts at minus half its length in sway steps, −(4 / 2) × 0.0005, so four steps
  // carry it through zero to the opposite value.
  EXPECT_FLOAT_EQ(p.swayVelocity.x, -0.001f);
  EXPECT_EQ(p.swayAtBirth, p.sway);
}

TEST_F(SpriteParticleTest, SpawnDrawsItsNumbersInOrder) {
  SetFloat(*effect, kSpin, 100.0f);  // 25 per frame
  SetFloat(*effect, kSpeed, 40.0f);  // 10 per frame
  SetFloat(*effect, kSpinVariation, 40.0f);
  // size, speed, side, amplitude, lifetime, half period, spin, seed
  host.ScriptRandom({0.5f, 0.25f, 0.9f, 0.5f, 1.0f, 0.0f, 0.5f, 0.125f});
  SpriteParticle p(effect.get());
  p.Spawn(0, 0);
  EXPECT_EQ(host.randomCount, 8);
  // The factor is 1 + variation × draw: 1 + 0.5 × 0.5 = 1.25 for size, 1 + 0.25 × 0.25 = 1.0625
  // for speed.
  EXPECT_FLOAT_EQ(p.size, 1.25f * 0.03f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.01f * 1.0625f);
  EXPECT_FLOAT_EQ(p.sway.x, -1.25f * 0.0005f);  // flipped side
  EXPECT_EQ(p.lifetime, 125);
  EXPECT_EQ(p.swingLength, 4);
  EXPECT_FLOAT_EQ(p.swayVelocity.x, 2.0f * 1.25f * 0.0005f);
  EXPECT_FLOAT_EQ(p.spin, 1.2f * 25.0f);
  // The seed is the last draw scaled by 32768: 0.125 × 32768 = 4096.
  EXPECT_EQ(p.spriteSeed, 4096);
}

TEST_F(SpriteParticleTest, RandomSpinDirectionDrawsANinthNumber) {
  SetFloat(*effect, kSpin, 100.0f);
  SetByte(*effect, kRandomSpinDirection, 1);
  // The direction is drawn between spin and seed: 0.75 reverses the spin, and 0.25 gives the seed
  // 8192.
  host.ScriptRandom({0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.75f, 0.25f});
  SpriteParticle p(effect.get());
  p.Spawn(0, 0);
  EXPECT_EQ(host.randomCount, 9);
  EXPECT_FLOAT_EQ(p.spin, -25.0f);
  EXPECT_EQ(p.spriteSeed, 8192);
}

TEST_F(SpriteParticleTest, SwaySwingsBackAndForth) {
  SpriteParticle p = Start({0.5f, 0.2f}, {});
  p.swingLength = p.swingCountdown = 4;
  p.sway = {0.001f, 0.0f};
  p.swayVelocity = {-0.002f, 0.0f};
  // Each step adds the sway before moving. After four steps the sway changes sign, so eight steps
  // cancel out, and nine steps contain two reversals.
  const float expected[] = {-0.001f, 0.0f, 0.001f, 0.002f, 0.001f, 0.0f, -0.001f, -0.002f, -0.001f};
  float x = 0.5f;
  for (float v : expected) {
    p.Advance();
    x += v;
    EXPECT_NEAR(p.swayVelocity.x, v, 1e-7f);
  }
  EXPECT_NEAR(p.position.x, x, 1e-6f);
  EXPECT_EQ(host.randomCount, 2);  // one jitter draw per reversal
}

TEST_F(SpriteParticleTest, JitterStretchesOrShortensTheNextSwing) {
  SetFloat(*effect, kSwayJitter, 50.0f);
  // Jitter is centred, unlike the birth variations: 4 × (1 + 0.5 × (2r − 1)) gives 6, 2 and 4.
  for (const auto& [r, next] : {std::pair{1.0f, 6}, std::pair{0.0f, 2}, std::pair{0.5f, 4}}) {
    SpriteParticle p = Start({0.5f, 0.2f}, {});
    p.swingLength = 4;
    // One step left, so the next Advance ends this swing and picks the length of the following
    // one.
    p.swingCountdown = 1;
    p.sway = {0.001f, 0.0f};
    host.ScriptRandom({r});
    p.Advance();
    EXPECT_EQ(p.swingCountdown, next) << r;
    EXPECT_FLOAT_EQ(p.sway.x, -0.001f);
  }
}

TEST_F(SpriteParticleTest, ZeroSwingNeverSways) {
  // The swing length stays 0 here, which keeps the sway from ever reaching the velocity.
  SpriteParticle p = Start({0.5f, 0.2f}, {});
  p.sway = {0.001f, 0.0f};
  for (int i = 0; i < 5; ++i) p.Advance();
  EXPECT_EQ(p.swayVelocity, Point2());
  EXPECT_EQ(p.position, Point2(0.5f, 0.2f));
}

TEST_F(SpriteParticleTest, EdgePixelsStopTheParticle) {
  PaintHorizontalStep(host, 240);
  SetBits(*effect, kEdgeInteraction, 1);
  SetFloat(*effect, kParticlesPerEmission, 0.0f);
  // The edge map is filled during Update, so the painted step must be there before it and the
  // particles tested after it.
  effect->Update(0);
  // The centre of pixel row 240 in a frame 480 high.
  const float edgeY = 240.5f / 480.0f;
  SpriteParticle p = Start({0.5f, edgeY}, {0.0f, 0.01f}, {0.0f, 0.001f});
  p.velocity = {0.0f, 0.03f};
  p.spin = 2.0f;
  p.Advance();
  EXPECT_EQ(p.position, Point2(0.5f, edgeY));
  // Stopping puts the velocity back to its birth value, 0.03 to 0.01, and skips gravity and spin
  // for that step.
  EXPECT_EQ(p.velocity, p.velocityAtBirth);
  EXPECT_EQ(p.angle, 0.0f);

  // Rising particles are tested too and stop as well.
  SpriteParticle rising = Start({0.5f, edgeY}, {0.0f, -0.01f});
  rising.Advance();
  EXPECT_EQ(rising.position, Point2(0.5f, edgeY));

  SpriteParticle away = Start({0.5f, 0.25f}, {0.0f, 0.01f}, {0.0f, 0.001f});
  away.swayVelocity = {0.002f, 0.0f};
  away.Advance();
  EXPECT_FLOAT_EQ(away.position.y, 0.25f + 0.011f);
  EXPECT_FLOAT_EQ(away.position.x, 0.502f);
  // Gravity goes straight into the velocity (0.01 + 0.001), so the separate sum stays zero.
  EXPECT_EQ(away.gravitySum, Point2());
}

TEST_F(SpriteParticleTest, LifeTracksIncludeAngleSwingAndSway) {
  const float k0[] = {1.0f}, k1[] = {3.0f}, angle[] = {45.0f};
  for (const char* key :
       {kSizeOverLife, kVelocityOverLife, kGravityOverLife, kSpinOverLife, kSwayHalfPeriodOverLife, kSwayOverLife}) {
    effect->InsertKey(key, 0.0f, k0);
    effect->InsertKey(key, 1.0f, k1);
  }
  effect->InsertKey(kAngleOverLife, 0.0f, angle);
  SpriteParticle p = Start({0.5f, 0.5f}, {0.0f, 0.02f}, {0.0f, 0.001f});
  p.lifetime = 10;
  // Halfway through life the keys 1 and 3 interpolate to 2, so each scaled result below is twice
  // its birth value. The angle track is absolute instead and sets 45 directly.
  p.age = 5;
  p.sizeAtBirth = 0.1f;
  p.spinAtBirth = 2.0f;
  p.swingLengthAtBirth = 5;
  p.swayAtBirth = {0.001f, 0.0f};
  p.velocity.y = -0.5f;  // no reflection rule here
  p.ApplyLifeTracks(0);
  EXPECT_FLOAT_EQ(p.size, 0.2f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.04f);
  EXPECT_FLOAT_EQ(p.gravity.y, 0.002f);
  EXPECT_FLOAT_EQ(p.spin, 4.0f);
  EXPECT_EQ(p.swingLength, 10);
  EXPECT_FLOAT_EQ(p.sway.x, 0.002f);
  EXPECT_EQ(p.angle, 45.0f);
}

TEST_F(SpriteParticleTest, MoveByAddsBothVelocitiesWithoutAFloor) {
  SpriteParticle p = Start({0.5f, 0.99f}, {0.0f, 0.5f});
  p.swayVelocity = {0.25f, 0.0f};
  p.spin = 1.5f;
  // The argument divides both velocities, 0.5 + 0.25 / 5 and 0.99 + 0.5 / 5, but the spin is added
  // whole.
  p.MoveBy(5);
  EXPECT_FLOAT_EQ(p.position.x, 0.55f);
  EXPECT_FLOAT_EQ(p.position.y, 1.09f);
  EXPECT_EQ(p.angle, 1.5f);
}

TEST_F(SpriteParticleTest, HugeHalfPeriodSaturatesTheSwing) {
  // The rate must be set before the property, whose setter derives the per-frame value. At rate 1
  // the half period is already at the integer limit, so doubling it into a swing has to saturate.
  host.frameRate = 1;
  SetFloat(*effect, kSwayHalfPeriod, 3e9f);
  SpriteParticle p(effect.get());
  p.Spawn(0, 0);
  EXPECT_EQ(p.swingLength, INT32_MAX);
}

}  // namespace
}  // namespace motes::testing
