// The track operations of both particle effect types.
#include <gtest/gtest.h>

#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// Adds nothing to EffectTest, whose Make builds an effect on the shared recording host and fixed
// emitter shape. No test here updates a frame, so the tracks are examined on their own, without
// particles.
class TrackEditingTest : public EffectTest {};

TEST_F(TrackEditingTest, EveryTrackKeyOfEachTypeTakesKeys) {
  auto particle = Make<ParticleEffect>();
  auto sprite = Make<SpriteParticleEffect>();
  const char* shared[] = {kColorOverLife,    kSizeOverLife,        kSizeTrack,       kSizeVariationTrack,
                          kVelocityOverLife, kSpeedVariationTrack, kGravityOverLife, kSpinOverLife,
                          kRateTrack,        kLimitTrack,          kLifetimeTrack,   kLifetimeVariationTrack};
  const char* spriteOnly[] = {kAngleOverLife, kSwayOverLife, kSwayHalfPeriodOverLife, kSwayHalfPeriodVariationTrack};
  // Four floats because kColorOverLife takes four components. A single-value track is given the
  // same array here, while later tests pass it the address of one float.
  const float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  // The casts give the two effect types one element type to loop over. The shared keys go in
  // through GetEditable, so this also covers the EditableObject interface and not just the
  // concrete classes.
  for (EffectObject* e : {static_cast<EffectObject*>(particle.get()), static_cast<EffectObject*>(sprite.get())}) {
    EditableObject* edit = e->GetEditable();
    for (const char* key : shared) {
      EXPECT_EQ(edit->InsertKey(key, 0.5f, value), 1) << key;
      EXPECT_EQ(edit->GetKeyCount(key), 1) << key;
    }
  }
  for (const char* key : spriteOnly) {
    EXPECT_EQ(sprite->InsertKey(key, 0.5f, value), 1) << key;
    EXPECT_EQ(sprite->GetKeyCount(key), 1) << key;
  }
  // Tracks are distinct: one key each, no track shared by two keys.
  EXPECT_EQ(sprite->GetKeyCount(kSizeTrack), 1);
}

TEST_F(TrackEditingTest, KeysStayInTimeOrderAndTheFirstKeyAtATimeWins) {
  auto effect = Make<ParticleEffect>();
  // Inserted as 2, 0, 1 with each value ten times its time. Index i must then give back time i and
  // value 10 × i, which fails if the keys are unsorted or a value parts from its time.
  for (const float t : {2.0f, 0.0f, 1.0f}) {
    const float v = t * 10.0f;
    effect->InsertKey(kSizeTrack, t, &v);
  }
  for (int32_t i = 0; i < 3; ++i) {
    float time = -1.0f, v = -1.0f;
    ASSERT_EQ(effect->GetKeyByIndex(kSizeTrack, i, &time, &v), 1);
    EXPECT_EQ(time, static_cast<float>(i));
    EXPECT_EQ(v, static_cast<float>(i) * 10.0f);
  }
  const float five = 5.0f, seven = 7.0f;
  EXPECT_EQ(effect->InsertKey(kRateTrack, 1.0f, &five), 1);
  // The second insert at time 1 also answers 1, yet the count stays 1 and the value stays 5. A
  // result of 1 therefore does not prove that the key was stored; to replace a value, the old key
  // has to be removed first.
  EXPECT_EQ(effect->InsertKey(kRateTrack, 1.0f, &seven), 1);
  EXPECT_EQ(effect->GetKeyCount(kRateTrack), 1);
  float time, v;
  effect->GetKeyByIndex(kRateTrack, 0, &time, &v);
  EXPECT_EQ(v, 5.0f);
}

TEST_F(TrackEditingTest, RemoveAndClearNotifyOnlyWhenTheyChangeSomething) {
  auto effect = Make<SpriteParticleEffect>();
  const float v = 1.0f;
  effect->InsertKey(kSwayOverLife, 0.0f, &v);
  effect->InsertKey(kSwayOverLife, 1.0f, &v);
  // Read after both inserts, so that anything they add to the count is left out of the comparisons
  // below.
  const int32_t before = host.modifiedCount;
  EXPECT_EQ(effect->RemoveKeyAt(kSwayOverLife, -1), 0);
  // Two keys have the indices 0 and 1, so 2 is the first index past the end.
  EXPECT_EQ(effect->RemoveKeyAt(kSwayOverLife, 2), 0);
  EXPECT_EQ(effect->RemoveKeyAt(nullptr, 0), 0);
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(effect->RemoveKeyAt(kSwayOverLife, 0), 1);
  EXPECT_EQ(effect->GetKeyCount(kSwayOverLife), 1);
  EXPECT_EQ(effect->ClearKeys(kSwayOverLife), 1);
  EXPECT_EQ(effect->ClearKeys(kSwayOverLife), 1);  // known and empty: still 1
  // Three calls answered 1 since `before`: one removal and two clears. The clear of the already
  // empty track is counted as well, while the refused removals added nothing.
  EXPECT_EQ(host.modifiedCount, before + 3);
  EXPECT_EQ(effect->GetKeyCount(kSwayOverLife), 0);
  EXPECT_EQ(effect->ClearKeys("noTrack"), 0);
  EXPECT_EQ(effect->ClearKeys(nullptr), 0);
}

TEST_F(TrackEditingTest, GetKeyAtTimeEvaluatesTheTrack) {
  auto effect = Make<ParticleEffect>();
  float out = -1.0f;
  // An empty track answers 0 and leaves the output alone, which is why `out` still holds its
  // starting -1.
  EXPECT_EQ(effect->GetKeyAtTime(kSizeOverLife, 1.0f, &out), 0);
  EXPECT_EQ(out, -1.0f);
  const float a = 1.0f, b = 3.0f;
  effect->InsertKey(kSizeOverLife, 0.0f, &a);
  effect->InsertKey(kSizeOverLife, 2.0f, &b);
  EXPECT_EQ(effect->GetKeyAtTime(kSizeOverLife, 1.0f, &out), 1);
  // Time 1 is halfway between the keys at 0 and 2, so the result is 1 + (3 - 1) × 0.5 = 2.
  EXPECT_FLOAT_EQ(out, 2.0f);
  const float c0[4] = {0.0f, 10.0f, 20.0f, 255.0f}, c1[4] = {100.0f, 30.0f, 20.0f, 0.0f};
  effect->InsertKey(kColorOverLife, 0.0f, c0);
  effect->InsertKey(kColorOverLife, 1.0f, c1);
  float color[4] = {};
  EXPECT_EQ(effect->GetKeyAtTime(kColorOverLife, 0.5f, color), 1);
  // Each component is interpolated by itself: halfway, 0 to 100 gives 50, 10 to 30 gives 20, and
  // 255 to 0 gives 127.5.
  EXPECT_FLOAT_EQ(color[0], 50.0f);
  EXPECT_FLOAT_EQ(color[1], 20.0f);
  EXPECT_FLOAT_EQ(color[3], 127.5f);
  float time = -1.0f, key[4] = {};
  ASSERT_EQ(effect->GetKeyByIndex(kColorOverLife, 1, &time, key), 1);
  EXPECT_EQ(time, 1.0f);
  // Compared exactly, since GetKeyByIndex returns the stored key and no interpolation may touch
  // it.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(key[i], c1[i]);
  EXPECT_EQ(effect->GetKeyAtTime(kSizeOverLife, 1.0f, nullptr), 0);
  EXPECT_EQ(effect->GetKeyByIndex(kSizeOverLife, 0, nullptr, &out), 0);
  EXPECT_EQ(effect->GetKeyByIndex(kSizeOverLife, 2, &time, &out), 0);
}

TEST_F(TrackEditingTest, UnknownTrackKeysAnswerZeroButInsertStillMarksAnimated) {
  auto effect = Make<ParticleEffect>();
  const float v = 1.0f;
  const int32_t before = host.modifiedCount;
  ASSERT_EQ(effect->IsAnimated(), 0);
  // ParticleEffect has no kAngleOverLife track; that key belongs to the sprite type. The insert is
  // refused but still switches the animated state on, so IsAnimated cannot be read as "has at
  // least one key".
  EXPECT_EQ(effect->InsertKey(kAngleOverLife, 0.0f, &v), 0);
  EXPECT_EQ(effect->IsAnimated(), 1);
  EXPECT_EQ(effect->GetKeyCount(kAngleOverLife), 0);
  EXPECT_EQ(effect->RemoveKeyAt(kAngleOverLife, 0), 0);
  float out;
  EXPECT_EQ(effect->GetKeyAtTime(kAngleOverLife, 0.0f, &out), 0);
  EXPECT_EQ(effect->GetKeyCount(nullptr), 0);
  EXPECT_EQ(effect->InsertKey(nullptr, 0.0f, &v), 0);
  EXPECT_EQ(effect->InsertKey(kSizeTrack, 0.0f, nullptr), 0);
  // Checked before the valid insert below: neither the refused calls nor the switch to animated
  // counts as a modification.
  EXPECT_EQ(host.modifiedCount, before);
  // Removing every key does not end the animated state.
  effect->InsertKey(kSizeTrack, 0.0f, &v);
  effect->ClearKeys(kSizeTrack);
  EXPECT_EQ(effect->IsAnimated(), 1);
}

}  // namespace
}  // namespace motes::testing
