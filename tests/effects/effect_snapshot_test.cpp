// Snapshots: an effect restored from the snapshot of frame K, with the
// host's random stream put back, draws frames K.. exactly as the run that
// wrote it; a buffer that is not a whole snapshot of the effect's type is
// refused and changes nothing.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "motes/keys.h"
#include "shapes/point_shape.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

constexpr int32_t kSnapshotFrame = 25;
constexpr int32_t kLastFrame = 45;

// A picture with a bright band for the edge maps to find.
void PaintBackground(RecordingHost& host) {
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      uint8_t* px = frame.PixelAddress(x, y);
      const bool band = y >= 60 && y < 80;
      px[0] = px[1] = px[2] = static_cast<uint8_t>(band ? 240 : 20 + x % 7);
      px[3] = 255;
    }
  }
}

std::vector<uint8_t> FrameBytes(RecordingHost& host) {
  const Bitmap& f = host.Frame();
  return std::vector<uint8_t>(f.GetBits(), f.GetBits() + static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
}

std::vector<unsigned char> Snapshot(EffectObject& effect) {
  const int32_t size = effect.SaveState(nullptr, 0);
  EXPECT_GT(size, 0);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  EXPECT_EQ(effect.SaveState(bytes.data(), size), size);
  return bytes;
}

class SnapshotTest : public ::testing::Test {
 public:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    host.Seed(99);
    host.AddImage("dot.png", 8, 8, 0xc0ffffffu);
  }

  // Everything that makes run state: an over-time rate, over-life tracks,
  // edges, bounces, sway with jitter and random spin.
  template <class T>
  std::unique_ptr<T> Make() {
    auto effect = std::make_unique<T>(&host, TestOwner());
    effect->SetShape(&shape);
    SetBits(*effect, kEdgeInteraction, 1);
    SetFloat(*effect, kLifetime, 30.0f);
    SetFloat(*effect, kSize, 60.0f);
    SetFloat(*effect, kGravity, 4.0f);
    SetFloat(*effect, kBounce, 0.6f);
    SetFloat(*effect, kSwayJitter, 40.0f);
    SetByte(*effect, kRandomSpinDirection, 1);
    effect->AddImage(u"dot.png", nullptr);
    const float rate[] = {40.0f}, late[] = {90.0f}, half[] = {0.5f}, one[] = {1.0f};
    const float white[] = {255.0f, 255.0f, 255.0f, 255.0f}, red[] = {255.0f, 40.0f, 40.0f, 128.0f};
    effect->InsertKey(kRateTrack, 0.0f, rate);
    effect->InsertKey(kRateTrack, 1.5f, late);
    effect->InsertKey(kSizeTrack, 0.0f, one);
    effect->InsertKey(kSizeTrack, 2.0f, half);
    effect->InsertKey(kLifetimeTrack, 0.0f, one);
    effect->InsertKey(kLifetimeTrack, 2.0f, half);
    effect->InsertKey(kSizeOverLife, 1.0f, half);
    effect->InsertKey(kColorOverLife, 0.0f, white);
    effect->InsertKey(kColorOverLife, 1.0f, red);
    return effect;
  }

  void Frame(EffectObject& effect, int32_t f) {
    PaintBackground(host);
    shape.Update(f);
    effect.Update(f);
  }

  RecordingHost host;
  PointShape shape{&host, TestOwner()};
};

template <class T>
void RestoredRunsDrawTheSameFrames(SnapshotTest& t, std::unique_ptr<T> effect) {
  t.host.ResetRandom();
  effect->Rewind(0);
  for (int32_t f = 0; f < kSnapshotFrame; ++f) t.Frame(*effect, f);
  const std::vector<unsigned char> snapshot = Snapshot(*effect);
  const std::mt19937 random = t.host.RandomEngine();
  const int32_t live = effect->GetLiveCount();
  ASSERT_GT(live, 20);
  std::vector<std::vector<uint8_t>> frames;
  for (int32_t f = kSnapshotFrame; f <= kLastFrame; ++f) {
    t.Frame(*effect, f);
    frames.push_back(FrameBytes(t.host));
  }

  // Into the same effect, which has moved on, and into a fresh clone.
  EffectObject* clone = effect->Clone();
  ASSERT_NE(clone, nullptr);
  for (EffectObject* target : {static_cast<EffectObject*>(effect.get()), clone}) {
    ASSERT_EQ(target->RestoreState(snapshot.data(), static_cast<int32_t>(snapshot.size())), 1);
    EXPECT_EQ(target->GetLiveCount(), live);
    EXPECT_EQ(Snapshot(*target), snapshot) << "restored exactly";
    t.host.SetRandomEngine(random);
    for (int32_t f = kSnapshotFrame; f <= kLastFrame; ++f) {
      t.Frame(*target, f);
      ASSERT_TRUE(FrameBytes(t.host) == frames[static_cast<std::size_t>(f - kSnapshotFrame)]) << "frame " << f;
    }
  }
  clone->Destroy();
}

TEST_F(SnapshotTest, BothEffectTypesRunOnFromASnapshotExactly) {
  RestoredRunsDrawTheSameFrames(*this, Make<ParticleEffect>());
  auto sprite = Make<SpriteParticleEffect>();
  const float angle[] = {0.0f}, turned[] = {90.0f};
  sprite->InsertKey(kAngleOverLife, 0.0f, angle);
  sprite->InsertKey(kAngleOverLife, 1.0f, turned);
  RestoredRunsDrawTheSameFrames(*this, std::move(sprite));
}

// Trails keep their rings in the side array, sparks their splits and
// bounces in the records: both come back exactly.
TEST_F(SnapshotTest, TrailsAndSparksRunOnFromASnapshotExactly) {
  auto trail = Make<TrailEffect>();
  SetFloat(*trail, kTrailLength, 12.0f);
  const float wide[] = {1.5f}, narrow[] = {0.2f};
  trail->InsertKey(kWidthOverTrail, 0.0f, wide);
  trail->InsertKey(kWidthOverTrail, 1.0f, narrow);
  RestoredRunsDrawTheSameFrames(*this, std::move(trail));
  auto spark = Make<SparkEffect>();
  SetFloat(*spark, kSpeed, 300.0f);
  SetFloat(*spark, kSplitCount, 3.0f);
  SetFloat(*spark, kRestitution, 0.6f);
  RestoredRunsDrawTheSameFrames(*this, std::move(spark));
}

// Burst children, their flashes and the marks of parents that burst are
// records like any other: they come back exactly.
TEST_F(SnapshotTest, BurstsRunOnFromASnapshotExactly) {
  const float gold[] = {255.0f, 200.0f, 80.0f, 255.0f};
  auto configure = [&](ParticleSystemEffect& effect) {
    SetFloat(effect, kLifetime, 10.0f);
    SetFloat(effect, kBurstCount, 5.0f);
    SetFloat(effect, kBurstGenerations, 2.0f);
    SetFloat(effect, kBurstLifetime, 7.0f);
    SetFloat(effect, kBurstFlash, 30.0f);
    effect.InsertKey(kBurstColorOverLife, 0.0f, gold);
  };
  auto particle = Make<ParticleEffect>();
  configure(*particle);
  RestoredRunsDrawTheSameFrames(*this, std::move(particle));
  auto trail = Make<TrailEffect>();
  configure(*trail);
  RestoredRunsDrawTheSameFrames(*this, std::move(trail));
  auto spark = Make<SparkEffect>();
  configure(*spark);
  SetFloat(*spark, kSpeed, 300.0f);
  SetBits(*spark, kBurstOnBounce, 1);
  RestoredRunsDrawTheSameFrames(*this, std::move(spark));
}

// Smoke keeps its field's seed in the run state, flares their flicker seeds
// in the records: both come back exactly, a clone's too.
TEST_F(SnapshotTest, SmokeAndFlaresRunOnFromASnapshotExactly) {
  auto smoke = Make<SmokeEffect>();
  SetFloat(*smoke, kTurbulence, 40.0f);
  SetFloat(*smoke, kWindX, 5.0f);
  RestoredRunsDrawTheSameFrames(*this, std::move(smoke));
  auto flare = Make<FlareEffect>();
  SetFloat(*flare, kFlicker, 0.8f);
  SetFloat(*flare, kLensGhosts, 2.0f);
  SetFloat(*flare, kRaySpin, 20.0f);
  RestoredRunsDrawTheSameFrames(*this, std::move(flare));
}

// Offsets in the snapshot layout: magic, version, size, the type name's
// length and text, record state and side sizes, seven schedule values, the
// count, then the records (lifetime and age first).
std::size_t ScheduleOffset(const char* typeName) { return 16 + std::strlen(typeName) + 8; }

TEST_F(SnapshotTest, ForeignCutOrImpossibleSnapshotsAreRefusedAndChangeNothing) {
  auto particle = Make<ParticleEffect>();
  auto sprite = Make<SpriteParticleEffect>();
  for (int32_t f = 0; f < 12; ++f) {
    Frame(*particle, f);
    Frame(*sprite, f);
  }
  const std::vector<unsigned char> mine = Snapshot(*particle);
  const std::vector<unsigned char> other = Snapshot(*sprite);
  ASSERT_GT(particle->GetLiveCount(), 3);

  auto patched = [&](std::size_t offset, int32_t value) {
    std::vector<unsigned char> bytes = mine;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  const std::size_t schedule = ScheduleOffset(kParticleEffectName);
  const std::size_t firstAge = schedule + 7 * 4 + 4 + 4;
  std::vector<unsigned char> longer = mine;
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const std::vector<Case> cases = {
      {"another type's", other},
      {"one byte more", longer},
      {"another version", patched(4, 2)},
      {"another magic", patched(0, 0)},
      {"a negative countdown", patched(schedule + 5 * 4, -1)},
      {"more particles than the cap", patched(schedule + 7 * 4, EffectBase::kMaxParticles + 1)},
      {"an age that would overflow", patched(firstAge, std::numeric_limits<int32_t>::max())},
      {"a negative age", patched(firstAge, -1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(particle->RestoreState(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), 0) << c.what;
    EXPECT_EQ(Snapshot(*particle), mine) << c.what;
  }
  for (std::size_t cut = 0; cut < mine.size(); ++cut) {
    ASSERT_EQ(particle->RestoreState(mine.data(), static_cast<int32_t>(cut)), 0) << cut;
  }
  EXPECT_EQ(particle->RestoreState(nullptr, 100), 0);
  EXPECT_EQ(Snapshot(*particle), mine);

  // Too small a buffer is not written.
  std::vector<unsigned char> small(mine.size() - 1, 0xab);
  EXPECT_EQ(particle->SaveState(small.data(), static_cast<int32_t>(small.size())), 0);
  EXPECT_EQ(particle->SaveState(small.data(), -5), 0);
  EXPECT_EQ(small.front(), 0xab);
}

TEST_F(SnapshotTest, ARewoundEffectRestoresToAnEmptyRunAndBack) {
  auto effect = Make<SpriteParticleEffect>();
  effect->Rewind(0);
  const std::vector<unsigned char> empty = Snapshot(*effect);
  for (int32_t f = 0; f < 10; ++f) Frame(*effect, f);
  const std::vector<unsigned char> busy = Snapshot(*effect);
  ASSERT_GT(effect->GetLiveCount(), 0);
  ASSERT_EQ(effect->RestoreState(empty.data(), static_cast<int32_t>(empty.size())), 1);
  EXPECT_EQ(effect->GetLiveCount(), 0);
  ASSERT_EQ(effect->RestoreState(busy.data(), static_cast<int32_t>(busy.size())), 1);
  EXPECT_EQ(Snapshot(*effect), busy);
}

}  // namespace
}  // namespace motes::testing
