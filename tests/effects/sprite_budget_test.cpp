// The per-frame sprite budget: the largest population of default sprites
// draws in full on a full-HD frame, a hostile document is cut to bounded
// work, deterministically, and the cut is counted for the host.
#include "effects/sprite_budget.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "model/effect_base.h"
#include "model/particle_base.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// A soft white disc, the kind of image a sprite list holds.
void AddDisc(RecordingHost& host, const char* name) { host.AddImage(name, 16, 16, 0xffffffffu); }

// Fills an effect with `count` particles that stay where they are born and
// live for the whole test, by simulating (not drawing) frames until all are
// born (an update makes at most EffectBase::kMaxBirthsPerFrame); returns the
// next frame, whose Update draws them all.
template <class Effect>
int32_t Populate(Effect& effect, int32_t count) {
  SetFloat(effect, kLimit, static_cast<float>(count));
  SetFloat(effect, kLifetime, 1e6f);
  SetFloat(effect, kSpeed, 0.0f);
  SetFloat(effect, kGravity, 0.0f);
  SetFloat(effect, kParticlesPerEmission, static_cast<float>(EffectBase::kMaxBirthsPerFrame));
  int32_t frame = 0;
  while (effect.GetLiveCount() < count && frame < 1000) effect.Simulate(frame++);
  SetFloat(effect, kParticlesPerEmission, 0.0f);
  EXPECT_EQ(effect.GetLiveCount(), count);
  return frame;
}

class SpriteBudgetTest : public EffectTest {};

// Blending a million sprites, or a frame cut at its budget (10^8 pixels
// and more), takes minutes without optimisation: the plain build runs these
// two, the sanitizer build the cheap budget tests below and in
// sprite_drawing_test.
#if defined(__SANITIZE_ADDRESS__)
#define MOTES_SKIP_HEAVY_DRAWING() GTEST_SKIP() << "heavy drawing: the plain build runs it"
#else
#define MOTES_SKIP_HEAVY_DRAWING() (void)0
#endif

TEST_F(SpriteBudgetTest, AMillionDefaultSizeParticlesAtFullHdAllDraw) {
  MOTES_SKIP_HEAVY_DRAWING();
  host.SetFrameSize(1920, 1080);
  AddDisc(host, "disc.png");
  auto effect = Make<ParticleEffect>();
  ASSERT_EQ(effect->AddImage(u"disc.png", nullptr), 1);
  shape.birthPosition = {0.5f, 0.5f};
  const int32_t frame = Populate(*effect, EffectBase::kMaxParticles);
  effect->Update(frame);
  // Every particle is inside the frame and faded in: every one is blitted.
  EXPECT_EQ(effect->SpritePixelBudget()->Drawn(), EffectBase::kMaxParticles);
  EXPECT_EQ(effect->GetSkippedSprites(), 0);
  EXPECT_GT(host.Frame().PixelAddress(960, 540)[0], 0);
}

// Particles of one and a half frame widths, born just above the frame's
// top-left corner: each covers the whole frame, and at the population cap
// drawing them all would take minutes a frame at full HD. The frame is cut
// where its budget ends, always at the same sprite, and the pixels blitted
// stay within that budget. (An eighth of the cap is enough to pass the
// budget of this small frame.)
template <class Effect>
void CheckHostileDocumentIsCut(RecordingHost& host, FixedEmitterShape& shape) {
  host.SetFrameSize(64, 48);
  AddDisc(host, "disc.png");
  shape.birthPosition = {-0.1f, -0.1f};
  constexpr int32_t kCount = EffectBase::kMaxParticles / 8;
  std::vector<uint8_t> frames[2];
  int32_t drawn[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    std::memset(host.Frame().GetBits(), 0, static_cast<std::size_t>(host.Frame().GetStride()) * 48);
    auto effect = std::make_unique<Effect>(&host, TestOwner());
    effect->SetShape(&shape);
    ASSERT_EQ(effect->AddImage(u"disc.png", nullptr), 1);
    // The top-left corner on the particle.
    SetBits(*effect, kCentered, 0);
    SetFloat(*effect, kSize, 1500.0f);
    SetFloat(*effect, kSizeVariation, 0.0f);
    effect->Update(Populate(*effect, kCount));
    const SpriteBudget& budget = *effect->SpritePixelBudget();
    drawn[run] = budget.Drawn();
    EXPECT_GT(drawn[run], 0);
    EXPECT_EQ(effect->GetSkippedSprites(), kCount - drawn[run]);
    // Each drawn sprite changed every frame pixel: the pixels blitted are
    // within what the budget allows for the frame.
    EXPECT_LE(int64_t{drawn[run]} * 64 * 48, SpriteBudget::PixelsFor(64, 48));
    EXPECT_GE(budget.PixelsLeft(), 0);
    const Bitmap& frame = host.Frame();
    frames[run].assign(frame.GetBits(), frame.GetBits() + static_cast<std::size_t>(frame.GetStride()) * 48);
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(SpriteBudgetTest, AHostileDocumentIsCutToBoundedWorkTheSameWayEveryTime) {
  MOTES_SKIP_HEAVY_DRAWING();
  CheckHostileDocumentIsCut<ParticleEffect>(host, shape);
  CheckHostileDocumentIsCut<SpriteParticleEffect>(host, shape);
}

TEST_F(SpriteBudgetTest, EveryUpdateStartsAFullBudget) {
  host.SetFrameSize(100, 100);
  AddDisc(host, "disc.png");
  auto effect = Make<SpriteParticleEffect>();
  ASSERT_EQ(effect->AddImage(u"disc.png", nullptr), 1);
  shape.birthPosition = {0.5f, 0.5f};
  const int32_t frame = Populate(*effect, 8);
  SpriteBudget& budget = *effect->SpritePixelBudget();
  budget.StartWith(0);
  for (ParticleBase* p : effect->Particles()) p->Draw();
  EXPECT_EQ(effect->GetSkippedSprites(), 8);
  EXPECT_EQ(budget.Drawn(), 0);
  effect->Update(frame);
  EXPECT_EQ(effect->GetSkippedSprites(), 0);
  EXPECT_EQ(budget.Drawn(), 8);
  EXPECT_LT(budget.PixelsLeft(), SpriteBudget::PixelsFor(100, 100));
  // Larger frames than full HD get the full-HD budget.
  EXPECT_EQ(SpriteBudget::PixelsFor(3840, 2160), SpriteBudget::PixelsFor(1920, 1080));
  EXPECT_LT(SpriteBudget::PixelsFor(720, 480), SpriteBudget::PixelsFor(1920, 1080));
}

}  // namespace
}  // namespace motes::testing
