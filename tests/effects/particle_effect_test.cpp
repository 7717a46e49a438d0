/*
 * Drives a ParticleEffect through its keyed interface: values go in by SetProperty, DoCommand and
 * InsertKey, come back by GetProperty, and take effect over time in Update and Simulate. The test
 * host supplies frame rate, frame step and analysis state and records what the effect asks of it,
 * so many tests compare modifiedCount before and after a call. Expected numbers assume the
 * fixture's 25 frames per second unless a test changes it. Such a change must come before the
 * write or Update it is meant to influence, because per-frame values and the emission schedule are
 * worked out at that moment and then kept.
 */
#include "effects/particle_effect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "effects/effect_constants.h"
#include "effects/particle.h"
#include "motes/attach_image_record.h"
#include "motes/editor_companion.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

namespace ec = effect_constants;

class ParticleEffectTest : public EffectTest {};

TEST_F(ParticleEffectTest, ConstructionSetsEveryDefaultThroughTheSetter) {
  const int32_t before = host.modifiedCount;
  auto effect = Make<ParticleEffect>();
  // Twelve notifications match the eight float keys and four flag keys read back below, one for
  // each default written.
  EXPECT_EQ(host.modifiedCount - before, 12);
  EXPECT_EQ(GetFloat(*effect, kSize), ec::kSizeDefault);
  EXPECT_EQ(GetFloat(*effect, kSizeVariation), ec::kSizeVariationDefault);
  EXPECT_EQ(GetFloat(*effect, kSpeed), ec::kSpeedDefault);
  EXPECT_EQ(GetFloat(*effect, kSpeedVariation), ec::kVariationDefault);
  EXPECT_EQ(GetFloat(*effect, kSpin), ec::kParticleSpinDefault);
  EXPECT_EQ(GetFloat(*effect, kSpinVariation), 0.0f);
  EXPECT_EQ(GetFloat(*effect, kGravity), 0.0f);
  EXPECT_EQ(GetFloat(*effect, kBounce), 0.0f);
  for (const char* flag : {kAdditive, kCentered, kEdgeInteraction, kKernelOrientation}) {
    EXPECT_EQ(GetBits(*effect, flag), 0) << flag;
  }
  EXPECT_FLOAT_EQ(effect->PerFrame(Param::Speed), ec::kSpeedDefault / ec::kTimeUnitDivisor * 25.0f);
  // Writing the additive default of 0 must not reach the host; only the modification count sees
  // it.
  EXPECT_TRUE(host.hostFlags.empty());
  EXPECT_EQ(effect->GetEdgePeriod(), 3);
  EXPECT_EQ(effect->GetEdgeMap().LastEdgeTime(), -1);
  EXPECT_EQ(effect->GetImageCount(), 0);
}

struct FloatCase {
  const char* key;
  Param param;
  // True when the written value is also converted to a per-frame one, value / 100 × frame rate;
  // the others are only checked for reading back.
  bool perFrame;
};

TEST_F(ParticleEffectTest, FloatPropertiesReadBackWithTheirPerFrameValues) {
  auto effect = Make<ParticleEffect>();
  const FloatCase cases[] = {
      {kSize, Param::Size, false},      {kSizeVariation, Param::SizeVariation, false},
      {kSpeed, Param::Speed, true},     {kSpeedVariation, Param::SpeedVariation, false},
      {kSpin, Param::Spin, true},       {kSpinVariation, Param::SpinVariation, false},
      {kGravity, Param::Gravity, true}, {kBounce, Param::Bounce, false},
  };
  // The value grows by 7.25 for each key, so a getter that reads a neighbouring field returns a
  // visibly different number. Steps of a quarter are exact in binary, which lets the read-back use
  // EXPECT_EQ. Speed, third in the list, gets 28, or 7 per frame.
  float written = 13.5f;
  for (const FloatCase& c : cases) {
    const int32_t before = host.modifiedCount;
    ASSERT_TRUE(SetFloat(*effect, c.key, written)) << c.key;
    EXPECT_EQ(host.modifiedCount, before + 1) << c.key;
    EXPECT_EQ(GetFloat(*effect, c.key), written) << c.key;
    if (c.perFrame) {
      EXPECT_FLOAT_EQ(effect->PerFrame(c.param), static_cast<float>(written / 100.0 * 25.0)) << c.key;
    }
    written += 7.25f;
  }
  // The per-frame value keeps the frame rate of the moment of writing.
  SetFloat(*effect, kSpeed, 40.0f);
  // Changing the rate alone leaves 40 / 100 × 25 = 10 in place; only the second write of the same
  // 40 recomputes it as 40 / 100 × 50 = 20.
  host.frameRate = 50;
  EXPECT_EQ(GetFloat(*effect, kSpeed), 40.0f);
  EXPECT_FLOAT_EQ(effect->PerFrame(Param::Speed), 10.0f);
  SetFloat(*effect, kSpeed, 40.0f);
  EXPECT_FLOAT_EQ(effect->PerFrame(Param::Speed), 20.0f);
  // Finite values whose per-frame value leaves the float range saturate in
  // it; infinities stay infinite and NaN stays NaN.
  host.frameRate = 1000;
  const float inf = std::numeric_limits<float>::infinity();
  // 3e38 / 100 × 1000 is 3e39, beyond the largest float of about 3.4e38, so the result is held at
  // that limit instead of turning into infinity.
  SetFloat(*effect, kSpeed, 3e38f);
  EXPECT_EQ(effect->PerFrame(Param::Speed), std::numeric_limits<float>::max());
  SetFloat(*effect, kSpeed, -3e38f);
  EXPECT_EQ(effect->PerFrame(Param::Speed), -std::numeric_limits<float>::max());
  SetFloat(*effect, kSpeed, inf);
  EXPECT_EQ(effect->PerFrame(Param::Speed), inf);
  SetFloat(*effect, kSpin, -inf);
  EXPECT_EQ(effect->PerFrame(Param::Spin), -inf);
  SetFloat(*effect, kGravity, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(effect->PerFrame(Param::Gravity)));
}

TEST_F(ParticleEffectTest, FlagsTravelAsIntegerBitsAndAdditiveCallsTheHost) {
  auto effect = Make<ParticleEffect>();
  for (const char* flag : {kCentered, kEdgeInteraction, kKernelOrientation}) {
    ASSERT_TRUE(SetBits(*effect, flag, 1));
    EXPECT_EQ(GetBits(*effect, flag), 1) << flag;
    // Flags pass through the float pointer as raw integer bits. Integer 1 seen as a float is a
    // tiny denormal, about 1.4e-45, so callers must not compare a flag with 1.0f.
    float asFloat = 0.0f;
    effect->GetProperty(flag, &asFloat);
    EXPECT_NE(asFloat, 1.0f) << flag;
  }
  EXPECT_TRUE(host.hostFlags.empty());
  const int32_t before = host.modifiedCount;
  // Writing 0 over 0 makes no feature request, yet it still counts as a modification: the total of
  // two below covers this write and the next.
  SetBits(*effect, kAdditive, 0);
  EXPECT_TRUE(host.featureRequests.empty());
  SetBits(*effect, kAdditive, 1);
  EXPECT_EQ(host.hostFlags, std::vector<int32_t>({1}));
  // The comparison is of whole vectors, so the order of the two requests is checked as well as
  // their values.
  EXPECT_EQ(host.featureRequests, std::vector<int32_t>({3, 2}));
  EXPECT_EQ(host.modifiedCount, before + 2);
  EXPECT_EQ(GetBits(*effect, kAdditive), 1);
}

TEST_F(ParticleEffectTest, ProtocolRefusesNullsUnknownKeysAndSpriteKeys) {
  auto effect = Make<ParticleEffect>();
  float v = 1.0f;
  const int32_t before = host.modifiedCount;
  EXPECT_FALSE(effect->SetProperty(nullptr, &v));
  EXPECT_FALSE(effect->SetProperty(kSize, nullptr));
  EXPECT_FALSE(effect->GetProperty(kSize, nullptr));
  EXPECT_FALSE(effect->SetProperty("noSuchKey", &v));
  // These keys are all unreadable on the plain particle effect, including kAttachImage, which can
  // be written but has no value to give back.
  for (const char* key :
       {kSwayJitter, kSwayHalfPeriod, kRandomSpinDirection, kSequenceCycle, kSequencePath, kAttachImage}) {
    EXPECT_FALSE(effect->GetProperty(key, &v)) << key;
  }
  // kAttachImage is left out here because writing it succeeds and the pointer is then taken as an
  // AttachImageRecord, not as a float.
  for (const char* key : {kSwayJitter, kSequenceCycle, kSequencePath}) {
    EXPECT_FALSE(effect->SetProperty(key, &v)) << key;
  }
  EXPECT_EQ(effect->DoCommand(nullptr, &v), 0);
  EXPECT_EQ(effect->DoCommand(kAddImage, nullptr), 0);
  EXPECT_EQ(effect->DoCommand(kLoadSequence, const_cast<char*>("x_1.png")), 0);
  // A refused call must leave the modification count alone, otherwise the host would see a change
  // that never happened.
  EXPECT_EQ(host.modifiedCount, before);
  // Base keys are answered by the base and notified once.
  EXPECT_TRUE(SetFloat(*effect, kParticleTag, 3.9f));
  // The tag is cut towards zero, not rounded down: 3.9 gives 3 and -2.5 gives -2, where a floor
  // would give -3.
  EXPECT_EQ(GetFloat(*effect, kParticleTag), 3.0f);
  SetFloat(*effect, kParticleTag, -2.5f);
  EXPECT_EQ(GetFloat(*effect, kParticleTag), -2.0f);
  EXPECT_EQ(host.modifiedCount, before + 2);
}

TEST_F(ParticleEffectTest, AttachImageAcceptsEverySlotAndAttachesOnlyOneToTen) {
  auto effect = Make<ParticleEffect>();
  uint8_t pixels[2 * 2 * 4] = {};
  // Slots 0 and 11 lie just outside the range of 1 to 10. They still return true and notify the
  // host, so the return value does not tell whether anything was attached.
  for (const int32_t slot : {0, 11, 10}) {
    AttachImageRecord record{slot, pixels, 2, 2, 8};
    const int32_t before = host.modifiedCount;
    EXPECT_TRUE(effect->SetProperty(kAttachImage, reinterpret_cast<const float*>(&record)));
    EXPECT_EQ(host.modifiedCount, before + 1);
  }
  // Attaching only fills a slot; the sprite list stays empty until an entry names that slot in its
  // path.
  EXPECT_EQ(effect->Sprites().GetImageCount(), 0);
  ASSERT_EQ(effect->AddImage(u"<attached 10>", nullptr), 1);
  // The entry's image points at the caller's own buffer, not at a copy, and no host load takes
  // place for it.
  EXPECT_EQ(effect->Sprites().Entries()[0].image->GetBits(), pixels);
  EXPECT_EQ(host.loadCount, 0);
}

TEST_F(ParticleEffectTest, CommandsEditTheSpriteListAndReportSuccessEvenWhenLoadsFail) {
  auto effect = Make<ParticleEffect>();
  host.AddImage("a.png", 4, 4, 0xffffffffu);
  const int32_t before = host.modifiedCount;
  EXPECT_EQ(effect->DoCommand(kAddImage, const_cast<char*>("a.png")), 1);
  EXPECT_EQ(effect->DoCommand(kAddImageWide, const_cast<char16_t*>(u"a.png")), 1);
  EXPECT_EQ(effect->DoCommand(kAddImageWide, const_cast<char16_t*>(u"missing.png")), 1);
  // The same path may be listed twice, and the missing file adds no entry although its command
  // returned 1.
  EXPECT_EQ(effect->GetImageCount(), 2);
  int32_t index = 0;
  EXPECT_EQ(effect->DoCommand(kRemoveImage, &index), 1);
  // An index past the end removes nothing but still returns 1 and notifies, so the five commands
  // give five modifications. Success has to be judged by the image count.
  index = 5;
  EXPECT_EQ(effect->DoCommand(kRemoveImage, &index), 1);
  EXPECT_EQ(effect->GetImageCount(), 1);
  EXPECT_EQ(host.modifiedCount, before + 5);
  EXPECT_EQ(std::u16string(effect->GetImagePath(0)), u"a.png");
  effect.reset();
  // Destroying the effect has to hand back every image it got from the host, including the one for
  // the duplicate entry.
  EXPECT_EQ(host.Outstanding(), 0);
}

// A track rate with the whole-number schedule expected from it at 25 frames per second.
struct ScheduleCase {
  float rate;
  int32_t perEmission;
  int32_t between;
};

TEST_F(ParticleEffectTest, RateTrackSetsTheEmissionSchedule) {
  // Rate 10 gives 25 / 10 = 2.5, cut to one particle every 2 frames; rate 60 gives 60 / 25 = 2.4,
  // cut to 2 particles every frame. Rate 0.9 yields 0 and 0 rather than one particle every 27
  // frames.
  for (const ScheduleCase& c :
       {ScheduleCase{10.0f, 1, 2}, ScheduleCase{25.0f, 1, 1}, ScheduleCase{60.0f, 2, 1}, ScheduleCase{0.9f, 0, 0}}) {
    auto effect = Make<ParticleEffect>();
    effect->InsertKey(kRateTrack, 0.0f, &c.rate);
    effect->Update(0);
    EXPECT_EQ(GetFloat(*effect, kParticlesPerEmission), static_cast<float>(c.perEmission)) << c.rate;
    EXPECT_EQ(GetFloat(*effect, kFramesBetweenEmissions), static_cast<float>(c.between)) << c.rate;
  }
}

TEST_F(ParticleEffectTest, EmissionFollowsTheScheduleFrameByFrame) {
  auto effect = Make<ParticleEffect>();
  const float rate = 10.0f;
  effect->InsertKey(kRateTrack, 0.0f, &rate);
  for (int32_t f = 0; f < 10; ++f) effect->Simulate(f);
  // One particle every 2 frames makes 5 in 10 frames. The exact rate would give 10 × 10 / 25 = 4,
  // so the cut schedule emits slightly more than the track asks for.
  EXPECT_EQ(effect->GetLiveCount(), 5);
}

TEST_F(ParticleEffectTest, RateWithoutFrameRateKeepsTheSchedule) {
  auto effect = Make<ParticleEffect>();
  const float rate = 10.0f;
  effect->InsertKey(kRateTrack, 0.0f, &rate);
  // With no frame rate there is nothing to divide by, so the schedule stays at its earlier one
  // particle every frame.
  host.frameRate = 0;
  effect->Update(0);
  EXPECT_EQ(GetFloat(*effect, kParticlesPerEmission), 1.0f);
  EXPECT_EQ(GetFloat(*effect, kFramesBetweenEmissions), 1.0f);
}

TEST_F(ParticleEffectTest, OverTimeTracksScaleTheCurrentValues) {
  auto effect = Make<ParticleEffect>();
  const float half = 0.5f;
  SetFloat(*effect, kLifetime, 25.0f);
  SetFloat(*effect, kSize, 10.0f);
  for (const char* key :
       {kLimitTrack, kLifetimeTrack, kLifetimeVariationTrack, kSizeTrack, kSizeVariationTrack, kSpeedVariationTrack}) {
    effect->InsertKey(key, 0.0f, &half);
  }
  // Inserting a key changes nothing by itself; the track is applied at the next Update.
  EXPECT_EQ(GetFloat(*effect, kSize), 10.0f);
  effect->Update(0);
  EXPECT_EQ(GetFloat(*effect, kSize), 5.0f);
  // Half of 25 is 12.5, and the lifetime is a whole number of steps, so it is cut to 12. The
  // lifetime variation is a float and keeps its 12.5.
  EXPECT_EQ(effect->GetCurrentLifetime(), 12);
  EXPECT_EQ(effect->GetCurrentLimit(), 500);
  EXPECT_EQ(effect->GetCurrentLifetimeVariation(), 12.5f);
  EXPECT_EQ(GetFloat(*effect, kSizeVariation), 25.0f);
  EXPECT_EQ(GetFloat(*effect, kSpeedVariation), 12.5f);
  // Writing resets base and current.
  SetFloat(*effect, kSize, 8.0f);
  // GetProperty returns the current value, not the base, so without the reset this would still
  // show a track-scaled size.
  EXPECT_EQ(GetFloat(*effect, kSize), 8.0f);
  // No time base: nothing is evaluated.
  host.defaultTimeBase = 0;
  // If the track were evaluated here, the half factor would turn the size into 4.
  effect->Update(1);
  EXPECT_EQ(GetFloat(*effect, kSize), 8.0f);
}

TEST_F(ParticleEffectTest, EdgeMapRefreshesEveryEdgePeriodOfAnalysisFrames) {
  struct Case {
    float step;
    std::vector<int32_t> refreshed;
  };
  // With step 2, frames 0 to 7 map to analysis frames 0, 0, 1, 1, 2, 2, 3, 3; those divisible by
  // the period of 3 belong to frames 0, 1, 6 and 7. A step of 0 or NaN cannot be used as a divisor
  // and behaves like 1.
  for (const Case& c : {Case{1.0f, {0, 3, 6}}, Case{2.0f, {0, 1, 6, 7}}, Case{0.0f, {0, 3, 6}},
                        Case{std::numeric_limits<float>::quiet_NaN(), {0, 3, 6}}}) {
    auto effect = Make<ParticleEffect>();
    SetBits(*effect, kEdgeInteraction, 1);
    host.frameStep = c.step;
    std::vector<int32_t> refreshed;
    for (int32_t f = 0; f < 8; ++f) {
      // A refresh is recognised by the changed edge time, so it has to be read before Update.
      const int32_t last = effect->GetEdgeMap().LastEdgeTime();
      effect->Update(f);
      if (effect->GetEdgeMap().LastEdgeTime() != last) refreshed.push_back(f);
    }
    EXPECT_EQ(refreshed, c.refreshed) << c.step;
  }
  // Flag off or analysis off: never.
  for (const bool flag : {false, true}) {
    auto effect = Make<ParticleEffect>();
    SetBits(*effect, kEdgeInteraction, flag ? 1 : 0);
    host.frameStep = 1.0f;
    // Each pass withholds exactly one of the two conditions, the flag or the analysis, so neither
    // can be enough alone.
    host.analysisEnabled = !flag;
    for (int32_t f = 0; f < 4; ++f) effect->Update(f);
    EXPECT_EQ(effect->GetEdgeMap().LastEdgeTime(), -1);
  }
}

TEST_F(ParticleEffectTest, DefaultEffectEmitsAFallingStream) {
  auto effect = Make<ParticleEffect>();
  for (int32_t f = 0; f < 50; ++f) effect->Simulate(f);
  ASSERT_EQ(effect->GetLiveCount(), 50);
  // The front particle is taken as the oldest, with the most steps behind it. Default gravity is
  // 0, so its fall comes from the birth velocity alone, and y grows downwards.
  const auto* first = static_cast<const Particle*>(effect->Particles().front());
  EXPECT_GT(first->position.y, shape.birthPosition.y + 0.25f);
  EXPECT_LT(first->position.y, 1.0f);
}

TEST_F(ParticleEffectTest, EditorListsPropertiesAndTracks) {
  auto effect = Make<ParticleEffect>();
  EditorCompanion* editor = effect->CreateEditor(nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->GetTypeName(), kParticleEffectName);
  bool sawBounce = false, sawRate = false, sawColor = false;
  for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
    const FieldDescription* f = editor->GetField(i);
    ASSERT_NE(f, nullptr);
    if (std::strcmp(f->key, kBounce) == 0) sawBounce = f->kind == FieldKind::kFloatField;
    if (std::strcmp(f->key, kRateTrack) == 0) sawRate = f->kind == FieldKind::kTrackField;
    if (std::strcmp(f->key, kColorOverLife) == 0) sawColor = f->defaultValue == 4.0f;
    // Sway belongs to keys this effect refuses, so the editor must not offer it.
    EXPECT_STRNE(f->key, kSwayJitter);
  }
  EXPECT_TRUE(sawBounce && sawRate && sawColor);
  // Asking one past the last field gives null rather than reading beyond the table.
  EXPECT_EQ(editor->GetField(editor->GetFieldCount()), nullptr);
  editor->Destroy();
}

}  // namespace
}  // namespace motes::testing
