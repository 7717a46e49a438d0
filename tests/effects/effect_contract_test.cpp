// What every effect type shares, checked for each type the registry builds
// (so a type is covered once it is registered): a run restored from a
// snapshot draws the frames the run that wrote it drew; a seek (simulated
// frames, then one drawn) reaches the frame drawing every frame reaches; a
// clone draws the same frames once its original is gone; and an effect
// saved and loaded into a fresh one saves the same document again. Each
// runs on a bare effect (built-in looks), with a sprite, and with bursts
// where the type has them, with every key that makes run state set where
// the type reads it.
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "module/type_registry.h"
#include "motes/keys.h"
#include "shapes/point_shape.h"
#include "tests/effects/effect_fill.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

enum class Variant { kBare, kSprite, kBursting };

struct ContractCase {
  RegisteredType type;
  Variant variant;
};

void PrintTo(const ContractCase& c, std::ostream* os) {
  *os << c.type.name
      << (c.variant == Variant::kBare     ? ""
          : c.variant == Variant::kSprite ? " with a sprite"
                                          : " bursting");
}

std::string CaseLabel(const ::testing::TestParamInfo<ContractCase>& info) {
  const char* variant[] = {"Bare", "Sprite", "Bursting"};
  return std::string(info.param.type.name) + variant[static_cast<int>(info.param.variant)];
}

struct EffectDeleter {
  void operator()(EffectObject* effect) const { effect->Destroy(); }
};
using EffectPtr = std::unique_ptr<EffectObject, EffectDeleter>;

// Every registered type bare; with a sprite where it draws images, and
// bursting where it has bursts (as a fresh object of the type answers).
std::vector<ContractCase> AllCases() {
  std::vector<ContractCase> cases;
  RecordingHost host;
  host.AddImage("dot.png", 8, 8, 0xc0ffffffu);
  for (const RegisteredType& type : EffectTypes()) {
    EffectPtr probe(static_cast<EffectObject*>(type.construct(&host, TestOwner())));
    if (probe == nullptr) continue;
    cases.push_back({type, Variant::kBare});
    if (probe->AddImage(u"dot.png", nullptr) == 1) cases.push_back({type, Variant::kSprite});
    float count = 0.0f;
    if (probe->GetProperty(kBurstCount, &count)) cases.push_back({type, Variant::kBursting});
  }
  return cases;
}

std::string TypeLabel(const ::testing::TestParamInfo<RegisteredType>& info) { return info.param.name; }

std::vector<RegisteredType> BuiltTypes() {
  std::vector<RegisteredType> types;
  for (const ContractCase& c : AllCases()) {
    if (c.variant == Variant::kBare) types.push_back(c.type);
  }
  return types;
}

constexpr int32_t kSnapshotFrame = 25;
constexpr int32_t kLastFrame = 45;
constexpr int32_t kSeekTarget = 40;

std::vector<uint8_t> FrameBytes(RecordingHost& host) {
  const Bitmap& f = host.Frame();
  return std::vector<uint8_t>(f.GetBits(), f.GetBits() + static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
}

class EffectContractTest : public ::testing::TestWithParam<ContractCase> {
 protected:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    host.Seed(99);
    host.AddImage("dot.png", 8, 8, 0xc0ffffffu);
  }

  EffectPtr Fresh() {
    auto* effect = static_cast<EffectObject*>(GetParam().type.construct(&host, TestOwner()));
    EXPECT_NE(effect, nullptr) << GetParam().type.name;
    return EffectPtr(effect);
  }

  // Everything that makes run state, where the type reads it: an over-time
  // rate, tracks over time, over life and along a trail or streak, edges,
  // bounces, sway with jitter, random spin, splits, eddies, flicker, and the
  // variant's sprite or bursts.
  EffectPtr Configured() {
    EffectPtr effect = Fresh();
    if (effect == nullptr) return nullptr;
    const Variant variant = GetParam().variant;
    EffectObject& e = *effect;
    e.SetShape(&shape);
    SetBits(e, kEdgeInteraction, 1);
    SetFloat(e, kLifetime, variant == Variant::kBursting ? 12.0f : 30.0f);
    SetFloat(e, kSize, 60.0f);
    SetFloat(e, kGravity, 4.0f);
    SetFloat(e, kBounce, 0.6f);
    SetFloat(e, kSwayJitter, 40.0f);
    SetFloat(e, kSpinVariation, 50.0f);
    SetByte(e, kRandomSpinDirection, 1);
    SetFloat(e, kTrailLength, 12.0f);
    SetFloat(e, kSplitCount, 3.0f);
    SetFloat(e, kRestitution, 0.6f);
    SetFloat(e, kTurbulence, 40.0f);
    SetFloat(e, kWindX, 5.0f);
    SetFloat(e, kBuoyancy, 3.0f);
    SetFloat(e, kFlicker, 0.8f);
    SetFloat(e, kLensGhosts, 2.0f);
    SetFloat(e, kRaySpin, 20.0f);
    EditableObject& keys = *e.GetEditable();
    const float rate[] = {40.0f}, late[] = {90.0f}, half[] = {0.5f}, one[] = {1.0f}, wide[] = {1.5f};
    const float angle[] = {0.0f}, turned[] = {90.0f};
    const float white[] = {255.0f, 255.0f, 255.0f, 255.0f}, red[] = {255.0f, 40.0f, 40.0f, 128.0f};
    keys.InsertKey(kRateTrack, 0.0f, rate);
    keys.InsertKey(kRateTrack, 1.5f, late);
    keys.InsertKey(kSizeTrack, 0.0f, one);
    keys.InsertKey(kSizeTrack, 2.0f, half);
    keys.InsertKey(kLifetimeTrack, 0.0f, one);
    keys.InsertKey(kLifetimeTrack, 2.0f, half);
    keys.InsertKey(kSizeOverLife, 1.0f, half);
    keys.InsertKey(kSpinOverLife, 0.5f, half);
    keys.InsertKey(kAngleOverLife, 0.0f, angle);
    keys.InsertKey(kAngleOverLife, 1.0f, turned);
    keys.InsertKey(kColorOverLife, 0.0f, white);
    keys.InsertKey(kColorOverLife, 1.0f, red);
    keys.InsertKey(kWidthOverTrail, 0.0f, wide);
    keys.InsertKey(kWidthOverTrail, 1.0f, half);
    keys.InsertKey(kColorOverTrail, 0.0f, white);
    keys.InsertKey(kColorOverTrail, 1.0f, red);
    keys.InsertKey(kColorOverStreak, 0.0f, white);
    keys.InsertKey(kColorOverStreak, 1.0f, red);
    if (variant == Variant::kSprite) {
      EXPECT_EQ(e.AddImage(u"dot.png", nullptr), 1);
    }
    if (variant == Variant::kBursting) {
      const float gold[] = {255.0f, 200.0f, 80.0f, 255.0f}, gone[] = {255.0f, 60.0f, 20.0f, 0.0f};
      SetFloat(e, kBurstCount, 5.0f);
      SetFloat(e, kBurstGenerations, 2.0f);
      SetFloat(e, kBurstLifetime, 7.0f);
      SetFloat(e, kBurstFlash, 30.0f);
      SetFloat(e, kBurstGlow, 25.0f);
      SetFloat(e, kBurstInherit, 0.5f);
      SetBits(e, kBurstSphere, 1);
      SetBits(e, kBurstOnBounce, 1);
      keys.InsertKey(kBurstColorOverLife, 0.0f, gold);
      keys.InsertKey(kBurstColorOverLife, 1.0f, gone);
    }
    return effect;
  }

  // A picture with a bright band for the edge maps to find.
  void PaintBackground() {
    Bitmap& frame = host.Frame();
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
      for (int32_t x = 0; x < frame.GetWidth(); ++x) {
        uint8_t* px = frame.PixelAddress(x, y);
        const bool band = y >= 60 && y < 80;
        px[0] = static_cast<uint8_t>(band ? 240 : 20 + x % 7);
        px[1] = static_cast<uint8_t>(band ? 240 : 30);
        px[2] = static_cast<uint8_t>(band ? 240 : 40 + y % 5);
        px[3] = 255;
      }
    }
  }

  void Frame(EffectObject& effect, int32_t f) {
    PaintBackground();
    shape.Update(f);
    effect.Update(f);
  }

  // Frames 0..last drawn in order from a rewind: the last one's bytes.
  std::vector<uint8_t> DrawInOrder(EffectObject& effect, int32_t last) {
    host.ResetRandom();
    effect.Rewind(0);
    for (int32_t f = 0; f <= last; ++f) Frame(effect, f);
    return FrameBytes(host);
  }

  // Frames 0..target-1 simulated, then the target drawn.
  std::vector<uint8_t> Seek(EffectObject& effect, int32_t target) {
    host.ResetRandom();
    effect.Rewind(0);
    for (int32_t f = 0; f < target; ++f) {
      PaintBackground();
      shape.Update(f);
      effect.Simulate(f);
    }
    Frame(effect, target);
    return FrameBytes(host);
  }

  // Whether the frame shows anything over the background.
  bool DrewSomething(const std::vector<uint8_t>& frame) {
    PaintBackground();
    return frame != FrameBytes(host);
  }

  RecordingHost host;
  PointShape shape{&host, TestOwner()};
};

TEST_P(EffectContractTest, ARunRestoredFromASnapshotDrawsTheSameFrames) {
  EffectPtr effect = Configured();
  ASSERT_NE(effect, nullptr);
  host.ResetRandom();
  effect->Rewind(0);
  for (int32_t f = 0; f < kSnapshotFrame; ++f) Frame(*effect, f);
  const std::vector<unsigned char> snapshot = SavedState(*effect);
  const std::mt19937 random = host.RandomEngine();
  const int32_t live = effect->GetLiveCount();
  ASSERT_GT(live, 20);
  std::vector<std::vector<uint8_t>> frames;
  for (int32_t f = kSnapshotFrame; f <= kLastFrame; ++f) {
    Frame(*effect, f);
    frames.push_back(FrameBytes(host));
  }
  EXPECT_TRUE(DrewSomething(frames.back()));

  // Into the same effect, which has moved on, and into a fresh clone.
  EffectPtr clone(effect->Clone());
  ASSERT_NE(clone, nullptr);
  for (EffectObject* target : {effect.get(), clone.get()}) {
    ASSERT_EQ(target->RestoreState(snapshot.data(), static_cast<int32_t>(snapshot.size())), 1);
    EXPECT_EQ(target->GetLiveCount(), live);
    EXPECT_EQ(SavedState(*target), snapshot) << "restored exactly";
    host.SetRandomEngine(random);
    for (int32_t f = kSnapshotFrame; f <= kLastFrame; ++f) {
      Frame(*target, f);
      ASSERT_TRUE(FrameBytes(host) == frames[static_cast<std::size_t>(f - kSnapshotFrame)]) << "frame " << f;
    }
  }
}

TEST_P(EffectContractTest, ASeekReachesTheFrameDrawingEveryFrameReaches) {
  EffectPtr effect = Configured();
  ASSERT_NE(effect, nullptr);
  const std::vector<uint8_t> inOrder = DrawInOrder(*effect, kSeekTarget);
  const int32_t live = effect->GetLiveCount();
  ASSERT_GT(live, 20);
  EXPECT_TRUE(DrewSomething(inOrder));
  // Seeking twice gives the same frame both times.
  EXPECT_TRUE(Seek(*effect, kSeekTarget) == inOrder);
  EXPECT_EQ(effect->GetLiveCount(), live);
  EXPECT_TRUE(Seek(*effect, kSeekTarget) == inOrder);
}

TEST_P(EffectContractTest, ACloneDrawsTheSameFramesOnceItsOriginalIsGone) {
  EffectPtr effect = Configured();
  ASSERT_NE(effect, nullptr);
  const std::vector<uint8_t> original = DrawInOrder(*effect, 29);
  EXPECT_TRUE(DrewSomething(original));
  EffectPtr clone(effect->Clone());
  ASSERT_NE(clone, nullptr);
  effect.reset();
  EXPECT_TRUE(DrawInOrder(*clone, 29) == original);
  clone.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

// Every value, sprite and key comes back, and saving the loaded effect
// writes the same document, byte for byte. A type that draws no images
// loads none from a document with sprite references (a scene edited by
// hand).
class EffectDocumentTest : public ::testing::TestWithParam<RegisteredType> {
 protected:
  void SetUp() override {
    for (const char* name : {"a.png", "a2.png", "b.png"}) host.AddImage(name, 4, 4, 0xff0000ffu);
  }
  EffectPtr Fresh() { return EffectPtr(static_cast<EffectObject*>(GetParam().construct(&host, TestOwner()))); }

  RecordingHost host;
};

TEST_P(EffectDocumentTest, ALoadedEffectSavesTheDocumentItWasLoadedFrom) {
  EffectPtr sourceOwner = Fresh(), loadedOwner = Fresh();
  ASSERT_TRUE(sourceOwner != nullptr && loadedOwner != nullptr);
  auto* source = dynamic_cast<ParticleSystemEffect*>(sourceOwner.get());
  auto* loaded = dynamic_cast<ParticleSystemEffect*>(loadedOwner.get());
  ASSERT_TRUE(source != nullptr && loaded != nullptr) << "a type of the tables";
  Fill(*source);
  Document first;
  ASSERT_EQ(source->Save(first.node()), 1);
  ASSERT_EQ(loaded->Load(first.node()), 1);
  Document second;
  ASSERT_EQ(loaded->Save(second.node()), 1);
  EXPECT_EQ(first.Text(), second.Text());
  ExpectSame(*source, *loaded);
  // Every track but none of them empty: two keys each, colour tracks too.
  for (const char* key : TrackKeys(loaded->Table())) EXPECT_EQ(loaded->GetKeyCount(key), 2) << key;
  EXPECT_EQ(loaded->GetImageCount(), loaded->Table().drawsImages ? 3 : 0);
  EXPECT_EQ(loaded->IsAnimated(), 1);

  if (loaded->Table().drawsImages) return;
  Document references;
  ASSERT_TRUE(references.xml().append_child(kFileReference).append_attribute(kImagePath).set_value("a.png"));
  EffectPtr plainOwner = Fresh();
  auto* plain = dynamic_cast<ParticleSystemEffect*>(plainOwner.get());
  ASSERT_NE(plain, nullptr);
  const int32_t loads = host.loadCount;
  EXPECT_EQ(plain->Load(references.node()), 1);
  EXPECT_EQ(plain->GetImageCount(), 0);
  EXPECT_EQ(host.loadCount, loads);
}

INSTANTIATE_TEST_SUITE_P(EveryType, EffectContractTest, ::testing::ValuesIn(AllCases()), CaseLabel);
INSTANTIATE_TEST_SUITE_P(EveryType, EffectDocumentTest, ::testing::ValuesIn(BuiltTypes()), TypeLabel);

}  // namespace
}  // namespace motes::testing
