/*
 * Exercises single Particle objects built on an effect but never handed to it, so each step can be
 * checked by hand. Spawn turns the effect's current parameters, the shape's birth point and the
 * host's random numbers into a starting state; Advance then moves it one step, MoveBy a fraction
 * of one, and ApplyLifeTracks rescales it from the stored birth values. Because particles read
 * bounce, tracks and the edge map from their owner as they run, a test sets the effect up first,
 * and the edge map also needs an Update.
 */
#include "effects/particle.h"

#include <gtest/gtest.h>

#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

class ParticleTest : public EffectTest {
 protected:
  void SetUp() override {
    effect = Make<ParticleEffect>();
    shape.birthPosition = {0.25f, 0.5f};
    // A direction of length one (0.36 + 0.64), so the velocity parts below are simply 0.6 and 0.8
    // of the speed.
    shape.birthDirection = {0.6f, 0.8f};
  }
  // Particles keep a pointer to this effect as their owner, so it has to outlive them. As a member
  // of the derived fixture it is destroyed before the members of EffectTest.
  std::unique_ptr<ParticleEffect> effect;
};

TEST_F(ParticleTest, SpawnWithoutVariationGivesTheExactParameters) {
  for (const char* key : {kSizeVariation, kSpeedVariation, kSpinVariation, kLifetimeVariation}) {
    ASSERT_TRUE(SetFloat(*effect, key, 0.0f));
  }
  SetFloat(*effect, kParticleTag, 7.0f);
  SetFloat(*effect, kGravity, 8.0f);  // 8 / 100 × 25 = 2 per frame
  SetFloat(*effect, kSpeed, 40.0f);   // 10 per frame
  Particle p(effect.get());
  const int32_t before = host.randomCount;
  p.Spawn(0, 3);
  // All five numbers are drawn even when the variations are 0, so switching a variation off does
  // not shift the random sequence for later particles.
  EXPECT_EQ(host.randomCount - before, 5);
  EXPECT_EQ(shape.lastIndex, 3);
  EXPECT_EQ(p.tag, 7);
  EXPECT_EQ(p.position, Point2(0.25f, 0.5f));
  // Default size 30 times the birth scale of 0.001. Speed and gravity get the same scale, spin
  // does not.
  EXPECT_FLOAT_EQ(p.size, 0.001f * 30.0f);
  EXPECT_FLOAT_EQ(p.sizeAtBirth, p.size);
  // Speed 40 → 10 per frame at 25 fps, × the birth scale.
  EXPECT_FLOAT_EQ(p.velocity.x, 0.6f * 10.0f * 0.001f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.8f * 10.0f * 0.001f);
  EXPECT_EQ(p.velocityAtBirth, p.velocity);
  EXPECT_FLOAT_EQ(p.gravity.y, 2.0f * 0.001f);
  EXPECT_EQ(p.gravity.x, 0.0f);
  EXPECT_EQ(p.gravityAtBirth, p.gravity);
  EXPECT_EQ(p.gravitySum, Point2());
  EXPECT_EQ(p.lifetime, 100);
  EXPECT_FLOAT_EQ(p.spin, 0.25f);  // spin 1 → 0.25 per frame, no birth scale
  EXPECT_EQ(p.spinAtBirth, p.spin);
  EXPECT_EQ(p.angle, 0.0f);
  for (uint8_t c : p.color) EXPECT_EQ(c, 255);
}

TEST_F(ParticleTest, SpawnDrawsSizeSpeedLifetimeSpinSeedInThatOrder) {
  SetFloat(*effect, kSizeVariation, 50.0f);
  SetFloat(*effect, kSpeed, 40.0f);  // 10 per frame
  SetFloat(*effect, kSpeedVariation, 40.0f);
  SetFloat(*effect, kLifetimeVariation, 20.0f);
  SetFloat(*effect, kSpinVariation, 10.0f);
  // In order: size 1 + 0.5 × 50 / 100 = 1.25, speed 1 + 0.25 × 40 / 100 = 1.1, lifetime 100 × (1 +
  // 1.0 × 20 / 100) = 120, spin unchanged by a draw of 0, and a seed of 16384, half of 32768.
  host.ScriptRandom({0.5f, 0.25f, 1.0f, 0.0f, 0.5f, 0.75f});
  Particle p(effect.get());
  p.Spawn(0, 0);
  EXPECT_EQ(host.randomCount, 5);
  EXPECT_FLOAT_EQ(p.size, 1.25f * 0.03f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.8f * 10.0f * 0.001f * 1.1f);
  EXPECT_EQ(p.lifetime, 120);
  EXPECT_FLOAT_EQ(p.spin, 0.25f);
  EXPECT_EQ(p.spriteSeed, 16384);
  // A sixth number is left for the next particle.
  EXPECT_EQ(host.Random(), 0.75f);
}

TEST_F(ParticleTest, AnimatedEffectAppliesLifeTracksAtBirth) {
  const float half = 0.5f;
  effect->InsertKey(kSizeOverLife, 0.0f, &half);
  ASSERT_EQ(effect->IsAnimated(), 1);
  SetFloat(*effect, kSizeVariation, 0.0f);
  Particle p(effect.get());
  p.Spawn(0, 0);
  // The birth size stays unscaled while the visible size is halved. Storing the scaled one would
  // apply the track twice at the next step.
  EXPECT_FLOAT_EQ(p.sizeAtBirth, 0.03f);
  EXPECT_FLOAT_EQ(p.size, 0.015f);
}

class ParticleMotionTest : public ParticleTest {
 protected:
  // Bypasses Spawn, so no random numbers or birth scale enter the numbers. The birth copies are
  // filled too because ApplyLifeTracks computes from them.
  Particle Start(Point2 position, Point2 velocity, Point2 gravity = {}) {
    Particle p(effect.get());
    p.lifetime = 100;
    p.position = position;
    p.velocity = p.velocityAtBirth = velocity;
    p.gravity = p.gravityAtBirth = gravity;
    return p;
  }
};

TEST_F(ParticleMotionTest, FloorBounceReflectsAfterGravity) {
  SetFloat(*effect, kBounce, 0.5f);
  Particle still = Start({0.5f, 0.95f}, {0.0f, 0.1f});
  still.Advance();
  // 0.95 + 0.1 would be 1.05, below the floor at 1, so the particle is put on the floor and its
  // speed becomes -0.5 × 0.1.
  EXPECT_EQ(still.position.y, 1.0f);
  EXPECT_FLOAT_EQ(still.velocity.y, -0.05f);
  EXPECT_EQ(still.age, 1);

  Particle falling = Start({0.5f, 0.95f}, {0.0f, 0.1f}, {0.0f, 0.02f});
  falling.Advance();
  EXPECT_EQ(falling.position.y, 1.0f);
  // Gravity goes in first, 0.1 + 0.02 = 0.12, and the sum is then reflected to -0.06. The edge
  // bounce further down uses the opposite order.
  EXPECT_FLOAT_EQ(falling.velocity.y, -0.5f * 0.12f);
  EXPECT_FLOAT_EQ(falling.gravitySum.y, 0.02f);

  SetFloat(*effect, kBounce, 0.0f);
  Particle through = Start({0.5f, 0.95f}, {0.0f, 0.1f});
  through.Advance();
  EXPECT_FLOAT_EQ(through.position.y, 1.05f);
  EXPECT_FLOAT_EQ(through.velocity.y, 0.1f);
}

TEST_F(ParticleMotionTest, VelocityKeysMakeAdvanceAddTheSummedGravity) {
  const float one = 1.0f;
  Particle p = Start({0.5f, 0.1f}, {0.0f, 0.0f}, {0.0f, 0.01f});
  // Velocity tracks rewrite the velocity from its birth value, which would lose the pull gathered
  // so far; the sum carries it across. The step adds the 0.03 held before it, and only then does
  // the sum grow to 0.04.
  p.gravitySum = {0.0f, 0.03f};
  effect->InsertKey(kVelocityOverLife, 0.0f, &one);
  p.Advance();
  EXPECT_FLOAT_EQ(p.velocity.y, 0.03f);
  EXPECT_FLOAT_EQ(p.gravitySum.y, 0.04f);
}

TEST_F(ParticleMotionTest, EdgePixelsReflectFallingParticlesOnly) {
  PaintHorizontalStep(host, 240);
  SetBits(*effect, kEdgeInteraction, 1);
  // No emission, so Update serves only to build the edge map.
  SetFloat(*effect, kParticlesPerEmission, 0.0f);
  SetFloat(*effect, kBounce, 0.5f);
  effect->Update(0);
  // The middle of pixel row 240 in a frame 480 high, which keeps the lookup clear of rounding to a
  // neighbouring row.
  const float edgeY = 240.5f / 480.0f;
  ASSERT_TRUE(effect->GetEdgeMap().IsEdge(0.5f, edgeY));

  Particle onEdge = Start({0.5f, edgeY}, {0.0f, 0.01f}, {0.0f, 0.001f});
  onEdge.Advance();
  // Reflection comes first, -0.5 × 0.01, and gravity is added after it, giving -0.004. The
  // position then moves by this new velocity, so the particle leaves the edge upwards in the same
  // step.
  EXPECT_FLOAT_EQ(onEdge.velocity.y, -0.005f + 0.001f);
  EXPECT_FLOAT_EQ(onEdge.position.y, edgeY - 0.004f);
  EXPECT_EQ(onEdge.gravitySum, Point2());  // the tested path leaves the sum alone

  Particle offEdge = Start({0.5f, 0.25f}, {0.0f, 0.01f}, {0.0f, 0.001f});
  offEdge.Advance();
  EXPECT_FLOAT_EQ(offEdge.velocity.y, 0.011f);
  EXPECT_EQ(offEdge.gravitySum, Point2());

  // Rising particles pass upwards through edges and take the untested path.
  Particle rising = Start({0.5f, edgeY}, {0.0f, -0.01f}, {0.0f, 0.001f});
  rising.Advance();
  EXPECT_FLOAT_EQ(rising.velocity.y, -0.009f);
  EXPECT_FLOAT_EQ(rising.gravitySum.y, 0.001f);

  // With bounce 0 an edge pixel changes nothing.
  SetFloat(*effect, kBounce, 0.0f);
  Particle unbounced = Start({0.5f, edgeY}, {0.0f, 0.01f});
  unbounced.Advance();
  EXPECT_FLOAT_EQ(unbounced.velocity.y, 0.01f);

  // Without analysis the test is not made at all.
  host.analysisEnabled = false;
  SetFloat(*effect, kBounce, 0.5f);
  Particle noAnalysis = Start({0.5f, edgeY}, {0.0f, 0.01f}, {0.0f, 0.001f});
  noAnalysis.Advance();
  EXPECT_FLOAT_EQ(noAnalysis.velocity.y, 0.011f);
  // The velocity alone would match a tested particle away from an edge; the grown sum is what
  // shows that the untested path was taken.
  EXPECT_FLOAT_EQ(noAnalysis.gravitySum.y, 0.001f);
}

TEST_F(ParticleMotionTest, LifeTracksApplyAtAgeOverLifetime) {
  const float k0[] = {1.0f}, k1[] = {3.0f};
  for (const char* key : {kSizeOverLife, kVelocityOverLife, kGravityOverLife, kSpinOverLife}) {
    effect->InsertKey(key, 0.0f, k0);
    effect->InsertKey(key, 1.0f, k1);
  }
  const float c[] = {300.0f, 255.9f, -1.0f, 128.0f};
  effect->InsertKey(kColorOverLife, 0.0f, c);
  Particle p = Start({0.5f, 0.5f}, {0.01f, 0.02f}, {0.0f, 0.001f});
  p.lifetime = 10;
  // Age 5 of 10 is halfway between keys 1 and 3, so each factor is 2 and applies to the birth
  // value, not the current one.
  p.age = 5;
  p.sizeAtBirth = 0.1f;
  p.spinAtBirth = 2.0f;
  p.ApplyLifeTracks(0);
  EXPECT_FLOAT_EQ(p.size, 0.2f);
  EXPECT_FLOAT_EQ(p.velocity.x, 0.02f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.04f);
  EXPECT_FLOAT_EQ(p.gravity.y, 0.002f);
  EXPECT_FLOAT_EQ(p.spin, 4.0f);
  EXPECT_EQ(p.color[0], 44);   // low 8 bits of 300
  EXPECT_EQ(p.color[1], 255);  // trunc 255.9
  EXPECT_EQ(p.color[2], 255);  // low 8 bits of -1
  EXPECT_EQ(p.color[3], 128);

  // A particle that has turned vertically keeps the reflection.
  SetFloat(*effect, kBounce, 0.5f);
  // The current vertical sign now differs from the one at birth, which marks a bounce. The result
  // is -0.5 × (0.02 × 2) = -0.02 instead of a renewed fall at 0.04.
  p.velocity.y = -0.01f;
  p.ApplyLifeTracks(0);
  EXPECT_FLOAT_EQ(p.velocity.y, -0.5f * 0.04f);

  // Lifetime 0: nothing is applied.
  Particle dead = Start({0.5f, 0.5f}, {0.01f, 0.02f});
  // Age over lifetime has no value here, so size and colour must stay as they were.
  dead.lifetime = 0;
  dead.size = 0.5f;
  dead.ApplyLifeTracks(0);
  EXPECT_EQ(dead.size, 0.5f);
  EXPECT_EQ(dead.color[0], 255);
}

TEST_F(ParticleMotionTest, NonFiniteColourKeysStoreDefinedBytes) {
  // Converting NaN or an out-of-range float straight to an integer is undefined in C++. The
  // expected bytes follow from NaN becoming 0 and the others being held to the int32 limits before
  // the low 8 bits are taken.
  const float c[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f};
  effect->InsertKey(kColorOverLife, 0.0f, c);
  Particle p = Start({0.5f, 0.5f}, {});
  p.ApplyLifeTracks(0);
  EXPECT_EQ(p.color[0], 0);
  EXPECT_EQ(p.color[1], 255);  // INT32_MAX & 0xFF
  EXPECT_EQ(p.color[2], 0);    // INT32_MIN & 0xFF
}

TEST_F(ParticleMotionTest, MoveByMovesAFractionOfAStepAndSpinsFully) {
  SetFloat(*effect, kBounce, 0.5f);
  Particle p = Start({0.5f, 0.9f}, {0.1f, 0.5f});
  p.spin = 3.0f;
  p.MoveBy(5);  // 5 / 25 of a step
  // A fifth of the velocity: 0.5 + 0.1 × 0.2. The angle below gets the whole spin of 3, not a
  // fifth of it.
  EXPECT_FLOAT_EQ(p.position.x, 0.52f);
  EXPECT_EQ(p.position.y, 1.0f);  // floored, not reflected
  EXPECT_EQ(p.velocity.y, 0.5f);
  EXPECT_EQ(p.angle, 3.0f);

  // A fraction of a step cannot be formed without a frame rate, so the whole call does nothing,
  // spin included.
  host.frameRate = 0;
  Particle still = Start({0.5f, 0.5f}, {0.1f, 0.1f});
  still.spin = 1.0f;
  still.MoveBy(5);
  EXPECT_EQ(still.position, Point2(0.5f, 0.5f));
  EXPECT_EQ(still.angle, 0.0f);
}

TEST_F(ParticleMotionTest, CloneIsAnExactCopy) {
  Particle p = Start({0.3f, 0.4f}, {0.1f, 0.2f});
  p.age = 7;
  p.spriteSeed = 99;
  p.color[2] = 3;
  ParticleBase* copy = p.Clone();
  ASSERT_NE(copy, nullptr);
  // Clone returns the base type, and the cast holds because the copy is a Particle as well. The
  // caller owns the copy and gives it up through Destroy, while the effect it points to is shared
  // with the source.
  auto* c = static_cast<Particle*>(copy);
  EXPECT_EQ(c->owner, p.owner);
  EXPECT_EQ(c->position, p.position);
  EXPECT_EQ(c->age, 7);
  EXPECT_EQ(c->spriteSeed, 99);
  EXPECT_EQ(c->color[2], 3);
  copy->Destroy();
}

}  // namespace
}  // namespace motes::testing
