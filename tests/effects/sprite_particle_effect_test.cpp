/*
 * Drives a SpriteParticleEffect through its public surface (property slots, commands, tracks, the
 * editor) and checks what comes back, both as the stored value and as the per-frame value derived
 * from it. The fixture's host supplies frame rate, frame size and frame step, and counts
 * modifications, so tests compare that count with one taken just before. Host values that are read
 * at construction have to be set before Make. A table-driven check at the end writes and reads the
 * non-text rows of two effect types.
 */
#include "effects/sprite_particle_effect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "effects/effect_constants.h"
#include "effects/sprite_particle.h"
#include "motes/editor_companion.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

namespace ec = effect_constants;

class SpriteParticleEffectTest : public EffectTest {};

TEST_F(SpriteParticleEffectTest, ConstructionSetsEveryDefaultThroughTheSetter) {
  const int32_t before = host.modifiedCount;
  auto effect = Make<SpriteParticleEffect>();
  EXPECT_EQ(host.modifiedCount - before, 18);
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriod), ec::kSwayHalfPeriodDefault);
  EXPECT_EQ(effect->Value(Param::SwayHalfPeriod).perFrameInteger, 2);  // 50 / 25
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriodVariation), ec::kVariationDefault);
  EXPECT_EQ(GetFloat(*effect, kSwayAmplitude), ec::kSwayAmplitudeDefault);
  EXPECT_EQ(GetFloat(*effect, kSwayAmplitudeVariation), ec::kSwayAmplitudeVariationDefault);
  EXPECT_EQ(GetFloat(*effect, kSpin), 0.0f);
  EXPECT_EQ(GetFloat(*effect, kSwayJitter), 0.0f);
  EXPECT_EQ(GetFloat(*effect, kSequenceCycle), 0.0f);
  EXPECT_EQ(GetBits(*effect, kCentered), 1);
  EXPECT_EQ(GetBits(*effect, kAdditive), 0);
  EXPECT_EQ(effect->CachedFrameWidth(), 720);
  EXPECT_EQ(effect->CachedFrameHeight(), 480);
  float v = 0.0f;
  // This effect has no such key, so the getter and the setter both refuse it.
  EXPECT_FALSE(effect->GetProperty(kBounce, &v));
  EXPECT_FALSE(effect->SetProperty(kBounce, &v));
}

TEST_F(SpriteParticleEffectTest, CachedFrameSizeFallsBackWithoutAFrame) {
  // The size is cached at construction, so the host's frame must be in place, or gone, before each
  // effect is made.
  host.SetFrameSize(320, 200);
  auto sized = Make<SpriteParticleEffect>();
  EXPECT_EQ(sized->CachedFrameWidth(), 320);
  EXPECT_EQ(sized->CachedFrameHeight(), 200);
  host.ClearFrameBuffer();
  auto fallback = Make<SpriteParticleEffect>();
  EXPECT_EQ(fallback->CachedFrameWidth(), 720);
  EXPECT_EQ(fallback->CachedFrameHeight(), 480);
}

TEST_F(SpriteParticleEffectTest, IntegerAndByteProperties) {
  auto effect = Make<SpriteParticleEffect>();
  SetFloat(*effect, kSwayHalfPeriod, 50.7f);
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriod), 50.0f);
  EXPECT_EQ(effect->Value(Param::SwayHalfPeriod).perFrameInteger, 2);
  // NaN has no integer value; it is stored as 0.
  SetFloat(*effect, kSwayHalfPeriod, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriod), 0.0f);

  // Without a frame rate the per-frame half period keeps its last value.
  SetFloat(*effect, kSwayHalfPeriod, 75.0f);
  host.frameRate = 0;
  SetFloat(*effect, kSwayHalfPeriod, 500.0f);
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriod), 500.0f);
  EXPECT_EQ(effect->Value(Param::SwayHalfPeriod).perFrameInteger, 3);
  // A negative rate counts as no rate: dividing by it would give 429496729 here, yet 3 stays.
  host.frameRate = -5;
  SetFloat(*effect, kSwayHalfPeriod, -2147483648.0f);
  EXPECT_EQ(effect->Value(Param::SwayHalfPeriod).perFrameInteger, 3);

  SetFloat(*effect, kSequenceCycle, 40.9f);
  EXPECT_EQ(GetFloat(*effect, kSequenceCycle), 40.0f);
  // Too large for an int32_t, so the stored value saturates.
  SetFloat(*effect, kSequenceCycle, 1e20f);
  EXPECT_EQ(effect->Integer(Param::SequenceCycle), std::numeric_limits<int32_t>::max());

  // The byte is stored as written, but the getter reports it as 0 or 1.
  SetByte(*effect, kRandomSpinDirection, 7);
  float slot;
  // Filling the slot with a pattern first makes a write beyond the one byte visible.
  SetSlotBits(&slot, 0x7f7f7f7f);
  ASSERT_TRUE(effect->GetProperty(kRandomSpinDirection, &slot));
  EXPECT_EQ(SlotByte(&slot), 1);
  EXPECT_EQ(SlotBits(&slot) & ~0xff, 0x7f7f7f00);  // only one byte is written
  EXPECT_EQ(effect->Integer(Param::RandomSpinDirection), 7);
  SetByte(*effect, kRandomSpinDirection, 0);
  effect->GetProperty(kRandomSpinDirection, &slot);
  EXPECT_EQ(SlotByte(&slot), 0);
}

TEST_F(SpriteParticleEffectTest, SequenceCommandsReturnOneWhateverTheLoad) {
  auto effect = Make<SpriteParticleEffect>();
  const int32_t before = host.modifiedCount;
  // Neither name yields frames, yet both commands succeed, count one modification each, and the
  // later path replaces the earlier one.
  EXPECT_EQ(effect->DoCommand(kLoadSequence, const_cast<char*>("missing_0001.png")), 1);
  EXPECT_EQ(effect->DoCommand(kLoadSequenceWide, const_cast<char16_t*>(u"other_01.png")), 1);
  EXPECT_EQ(host.modifiedCount, before + 2);
  EXPECT_EQ(effect->Sequence().Path(), "other_01.png");
  EXPECT_TRUE(effect->Sequence().Frames().empty());
}

TEST_F(SpriteParticleEffectTest, OverTimeTracksIncludeTheHalfPeriodVariation) {
  auto effect = Make<SpriteParticleEffect>();
  const float half = 0.5f;
  SetFloat(*effect, kSwayHalfPeriodVariation, 30.0f);
  // A track scales the property's base value, and the getter reports the scaled result: 30 × 0.5 =
  // 15. The lifetime follows the same rule, 100 × 0.5 = 50.
  effect->InsertKey(kSwayHalfPeriodVariationTrack, 0.0f, &half);
  effect->InsertKey(kLifetimeTrack, 0.0f, &half);
  effect->Update(0);
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriodVariation), 15.0f);
  EXPECT_EQ(effect->GetCurrentLifetime(), 50);
}

TEST_F(SpriteParticleEffectTest, EdgeRefreshTestsThePeriodBeforeAskingTheHost) {
  auto effect = Make<SpriteParticleEffect>();
  SetBits(*effect, kEdgeInteraction, 1);
  for (int32_t f = 0; f < 7; ++f) effect->Update(f);
  EXPECT_EQ(effect->GetEdgeMap().LastEdgeTime(), 6);
  // The second effect gets the larger step before it is made: after frames 0 to 5 its newest
  // refresh is still the one at frame 1.
  host.frameStep = 2.0f;
  auto stepped = Make<SpriteParticleEffect>();
  SetBits(*stepped, kEdgeInteraction, 1);
  for (int32_t f = 0; f < 6; ++f) stepped->Update(f);
  EXPECT_EQ(stepped->GetEdgeMap().LastEdgeTime(), 1);
}

TEST_F(SpriteParticleEffectTest, DefaultEffectEmitsAFallingSwayingStream) {
  auto effect = Make<SpriteParticleEffect>();
  // The default lifetime of 100 frames outlasts this run, so no particle has died by the time they
  // are counted.
  for (int32_t f = 0; f < 50; ++f) effect->Simulate(f);
  ASSERT_EQ(effect->GetLiveCount(), 50);
  const auto* first = static_cast<const SpriteParticle*>(effect->Particles().front());
  EXPECT_GT(first->position.y, shape.birthPosition.y + 0.25f);
  EXPECT_GT(first->swingLength, 0);
}

TEST_F(SpriteParticleEffectTest, EditorListsTheSwayPropertiesAndTracks) {
  auto effect = Make<SpriteParticleEffect>();
  EditorCompanion* editor = effect->CreateEditor(nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->GetTypeName(), kSpriteParticleEffectName);
  // A key counts only when its field kind matches too, so a sway property listed under the wrong
  // kind leaves the total short of 3.
  int32_t found = 0;
  for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
    const FieldDescription* f = editor->GetField(i);
    if (std::strcmp(f->key, kRandomSpinDirection) == 0 && f->kind == FieldKind::kByteField) ++found;
    if (std::strcmp(f->key, kSwayHalfPeriod) == 0 && f->kind == FieldKind::kIntegerField) ++found;
    if (std::strcmp(f->key, kSwayOverLife) == 0 && f->kind == FieldKind::kTrackField) ++found;
    EXPECT_STRNE(f->key, kBounce);
  }
  EXPECT_EQ(found, 3);
  // The editor comes back as a raw pointer and is released through Destroy, not delete.
  editor->Destroy();
}

}  // namespace
}  // namespace motes::testing

namespace motes::testing {
namespace {

// Every row of both property tables: the written value reads back in the
// row's form, and per-frame rows hold written / 100 × frame rate.
template <class T>
void CheckEveryRow(RecordingHost& host, T& effect) {
  int32_t i = 0;
  for (const PropertyRow& row : effect.Table().properties) {
    if (row.storage == Storage::kText) continue;
    // Successive rows get 2.75, 4.25, 5.75 and so on. The fraction tells truncating rows from
    // float rows, and quarters are exact in binary, so float rows can be compared for equality.
    const float written = 2.75f + static_cast<float>(i++) * 1.5f;
    float slot = written;
    // Flags travel as integer bits in the float slot; 5 rather than 1 shows that they are not
    // reduced to 0 or 1, unlike the 9 of a byte row.
    if (row.storage == Storage::kFlag) SetSlotBits(&slot, 5);
    if (row.storage == Storage::kByte) {
      SetSlotBits(&slot, 0);
      SetSlotByte(&slot, 9);
    }
    const int32_t before = host.modifiedCount;
    ASSERT_TRUE(effect.SetProperty(row.key, &slot)) << row.key;
    EXPECT_EQ(host.modifiedCount, before + 1) << row.key;
    float read;
    // A byte row writes a single byte, so the rest of the slot must be zero for the whole-slot
    // comparison with 1 below.
    SetSlotBits(&read, 0);
    ASSERT_TRUE(effect.GetProperty(row.key, &read)) << row.key;
    switch (row.storage) {
      case Storage::kFlag:
        EXPECT_EQ(SlotBits(&read), 5) << row.key;
        break;
      case Storage::kByte:
        EXPECT_EQ(SlotBits(&read), 1) << row.key;
        break;
      case Storage::kHalfPeriod:
      case Storage::kInteger:
        EXPECT_EQ(read, std::trunc(written)) << row.key;
        break;
      default:
        EXPECT_EQ(read, written) << row.key;
        break;
    }
    if (row.storage == Storage::kPerFrame) {
      // The 25 is the host's frame rate; a written 2.75 gives 0.6875 per frame.
      EXPECT_FLOAT_EQ(effect.PerFrame(row.param), static_cast<float>(written / 100.0 * 25.0)) << row.key;
    }
    if (row.storage == Storage::kHalfPeriod) {
      // Truncation comes before the integer division: 31.25 becomes 31, and 31 / 25 gives 1.
      EXPECT_EQ(effect.Value(row.param).perFrameInteger, static_cast<int32_t>(written) / 25) << row.key;
    }
  }
}

TEST_F(SpriteParticleEffectTest, EveryPropertyOfBothTypesReadsBack) {
  auto sprite = Make<SpriteParticleEffect>();
  // Both effects report to the same host, which works because the count is taken afresh for each
  // row.
  CheckEveryRow(host, *sprite);
  auto particle = Make<ParticleEffect>();
  CheckEveryRow(host, *particle);
}

}  // namespace
}  // namespace motes::testing
