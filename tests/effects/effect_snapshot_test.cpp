// Snapshots: a buffer that is not a whole snapshot of the effect's type is
// refused and changes nothing, and a rewound effect's snapshot is an empty
// run. That a restored run draws the frames of the run that wrote it is
// checked for every type in tests/effects/effect_contract_test.cpp.
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

#include "motes/keys.h"
#include "shapes/point_shape.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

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
  const std::vector<unsigned char> mine = SavedState(*particle);
  const std::vector<unsigned char> other = SavedState(*sprite);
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
    EXPECT_EQ(SavedState(*particle), mine) << c.what;
  }
  for (std::size_t cut = 0; cut < mine.size(); ++cut) {
    ASSERT_EQ(particle->RestoreState(mine.data(), static_cast<int32_t>(cut)), 0) << cut;
  }
  EXPECT_EQ(particle->RestoreState(nullptr, 100), 0);
  EXPECT_EQ(SavedState(*particle), mine);

  // Too small a buffer is not written.
  std::vector<unsigned char> small(mine.size() - 1, 0xab);
  EXPECT_EQ(particle->SaveState(small.data(), static_cast<int32_t>(small.size())), 0);
  EXPECT_EQ(particle->SaveState(small.data(), -5), 0);
  EXPECT_EQ(small.front(), 0xab);
}

TEST_F(SnapshotTest, ARewoundEffectRestoresToAnEmptyRunAndBack) {
  auto effect = Make<SpriteParticleEffect>();
  effect->Rewind(0);
  const std::vector<unsigned char> empty = SavedState(*effect);
  for (int32_t f = 0; f < 10; ++f) Frame(*effect, f);
  const std::vector<unsigned char> busy = SavedState(*effect);
  ASSERT_GT(effect->GetLiveCount(), 0);
  ASSERT_EQ(effect->RestoreState(empty.data(), static_cast<int32_t>(empty.size())), 1);
  EXPECT_EQ(effect->GetLiveCount(), 0);
  ASSERT_EQ(effect->RestoreState(busy.data(), static_cast<int32_t>(busy.size())), 1);
  EXPECT_EQ(SavedState(*effect), busy);
}

}  // namespace
}  // namespace motes::testing
