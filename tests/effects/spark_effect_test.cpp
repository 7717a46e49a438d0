// SparkEffect: sparks stopped by a thin ledge in the picture however fast
// they fly, drag, and splitting at the first bounce within the population
// cap.
#include "effects/spark_effect.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "effects/spark_particle.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// A black picture with a white line one pixel high across it.
void PaintLedge(RecordingHost& host, int32_t row) {
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      uint8_t* px = frame.PixelAddress(x, y);
      px[0] = px[1] = px[2] = y == row ? 255 : 0;
      px[3] = 255;
    }
  }
}

class SparkEffectTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(160, 120);
    effect = Make<SparkEffect>();
    for (const char* key : {kSizeVariation, kSpeedVariation, kLifetimeVariation, kGravity, kDrag}) {
      SetFloat(*effect, key, 0.0f);
    }
    SetFloat(*effect, kLifetime, 200.0f);
    SetFloat(*effect, kParticlesPerEmission, 1.0f);
  }
  std::vector<const SparkParticle*> Sparks() const {
    std::vector<const SparkParticle*> sparks;
    for (const ParticleBase* p : effect->Particles()) sparks.push_back(static_cast<const SparkParticle*>(p));
    return sparks;
  }
  std::unique_ptr<SparkEffect> effect;
};

TEST_F(SparkEffectTest, SparksAtFiftyPixelsAFrameCannotPassAOnePixelLedge) {
  const int32_t ledgeRow = 60;
  // 50 pixels a frame straight down on a 120-pixel-high frame:
  // speed × 25 / 100 × 0.001 = 50 / 120.
  SetFloat(*effect, kSpeed, 50.0f / 120.0f / 0.00025f);
  SetFloat(*effect, kParticlesPerEmission, 2.0f);
  // Only the ledge: no floor to bounce off.
  SetBits(*effect, kFloor, 0);
  for (bool edges : {true, false}) {
    SCOPED_TRACE(edges ? "edge interaction on" : "edge interaction off");
    SetBits(*effect, kEdgeInteraction, edges ? 1 : 0);
    effect->Rewind(0);
    int32_t below = 0;
    int32_t bounced = 0;
    for (int32_t frame = 0; frame < 30; ++frame) {
      // Births spread across the frame's width, some of them between frame
      // rows (the line of the picture is one row; the edge map marks a band).
      shape.birthPosition = {0.1f + 0.027f * static_cast<float>(frame), 0.013f * static_cast<float>(frame % 7)};
      PaintLedge(host, ledgeRow);
      shape.Update(frame);
      effect->Update(frame);
      for (const SparkParticle* s : Sparks()) {
        if (s->position.y * 120.0f >= static_cast<float>(ledgeRow)) ++below;
        if (s->velocity.y < 0.0f) ++bounced;
      }
    }
    if (edges) {
      EXPECT_EQ(below, 0);
      EXPECT_GT(bounced, 0);
    } else {
      // The same sparks without the edges pass the line in one frame.
      EXPECT_GT(below, 0);
      EXPECT_EQ(bounced, 0);
    }
  }
}

// A preroll runs before any frame is drawn; its sparks must already see the
// ledge of the picture the first frame shows, as the sparks of a run that
// has been going since then do.
TEST_F(SparkEffectTest, APrerollSeesTheEdgesOfThePictureItsFirstFrameShows) {
  const int32_t ledgeRow = 60;
  SetFloat(*effect, kSpeed, 50.0f / 120.0f / 0.00025f);
  SetFloat(*effect, kParticlesPerEmission, 2.0f);
  SetBits(*effect, kFloor, 0);
  SetBits(*effect, kEdgeInteraction, 1);
  for (const int32_t preroll : {0, 30, 31}) {
    SCOPED_TRACE(preroll);
    SetFloat(*effect, kPreroll, static_cast<float>(preroll));
    // What the host shows under the effect when it rewinds.
    PaintLedge(host, ledgeRow);
    shape.birthPosition = {0.3f, 0.05f};
    effect->Rewind(0);
    int32_t below = 0;
    for (int32_t frame = 0; frame < 4; ++frame) {
      PaintLedge(host, ledgeRow);
      shape.Update(frame);
      effect->Update(frame);
      for (const SparkParticle* s : Sparks()) {
        if (s->position.y * 120.0f >= static_cast<float>(ledgeRow)) ++below;
      }
    }
    EXPECT_GT(effect->GetLiveCount(), 4);
    EXPECT_EQ(below, 0);
  }
}

// After a bounce the streak reaches back along the path the spark flew,
// through the bounce point, never through the ledge it bounced on.
TEST_F(SparkEffectTest, AStreakTurnsAtTheBouncePointInsteadOfCrossingTheLedge) {
  const int32_t ledgeRow = 60;
  SetFloat(*effect, kSpeed, 50.0f / 120.0f / 0.00025f);
  SetFloat(*effect, kGravity, 40.0f);
  SetFloat(*effect, kSparkWidth, 12.0f);  // about 2 pixels
  SetFloat(*effect, kTailAlpha, 1.0f);
  SetBits(*effect, kFloor, 0);
  SetBits(*effect, kEdgeInteraction, 1);
  int32_t bounced = 0;
  int32_t under = 0;
  effect->Rewind(0);
  for (int32_t frame = 0; frame < 40; ++frame) {
    shape.birthPosition = {0.1f + 0.02f * static_cast<float>(frame), 0.02f * static_cast<float>(frame % 5)};
    shape.birthDirection = {frame % 2 == 0 ? 0.3f : -0.3f, 0.95f};
    PaintLedge(host, ledgeRow);
    shape.Update(frame);
    effect->Update(frame);
    for (const SparkParticle* s : Sparks()) bounced += s->velocity.y < 0.0f ? 1 : 0;
    // Below the ledge and its reach of the streaks' round ends.
    for (int32_t y = ledgeRow + 4; y < 120; ++y) {
      for (int32_t x = 0; x < 160; ++x) under += host.Frame().PixelAddress(x, y)[1] > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(bounced, 10);
  EXPECT_EQ(under, 0);
}

TEST_F(SparkEffectTest, DragSlowsEveryStepBeforeTheSparkMoves) {
  SetFloat(*effect, kSpeed, 400.0f);  // 0.1 a frame
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  SetBits(*effect, kFloor, 0);
  shape.birthDirection = {1.0f, 0.0f};
  const struct {
    float drag;
    float kept;
  } cases[] = {{10.0f, 0.9f}, {0.0f, 1.0f}, {250.0f, 0.0f}, {-50.0f, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drag);
    SetFloat(*effect, kDrag, c.drag);
    effect->Rewind(0);
    effect->Update(0);
    ASSERT_EQ(Sparks().size(), 1u);
    EXPECT_FLOAT_EQ(Sparks()[0]->velocity.x, 0.1f * c.kept);
    EXPECT_FLOAT_EQ(Sparks()[0]->position.x, shape.birthPosition.x + 0.1f * c.kept);
  }
}

TEST_F(SparkEffectTest, TheFirstBounceSplitsASparkIntoSmallerDimmerPiecesWithinTheCap) {
  SetFloat(*effect, kSpeed, 800.0f);  // 0.2 a frame
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  SetFloat(*effect, kSplitCount, 4.0f);
  SetFloat(*effect, kRestitution, 0.5f);
  shape.birthPosition = {0.5f, 0.9f};
  effect->Rewind(0);
  const int32_t draws = host.randomCount;
  effect->Update(0);
  // Three at birth; two for each new piece.
  EXPECT_EQ(host.randomCount - draws, 3 + 3 * 2);
  const std::vector<const SparkParticle*> sparks = Sparks();
  ASSERT_EQ(sparks.size(), 4u);
  const float width = 0.001f * 4.0f;
  for (const SparkParticle* s : sparks) {
    EXPECT_FLOAT_EQ(s->size, width * 0.6f);
    EXPECT_FLOAT_EQ(s->brightness, 0.6f);
    EXPECT_EQ(s->generation, 1);
    EXPECT_EQ(s->age, 1);
    EXPECT_EQ(s->position, sparks[0]->position);
    // Bounced up; the new pieces fly apart within 35 degrees of the first,
    // at half to all of its speed.
    const float speed = std::hypot(s->velocity.x, s->velocity.y);
    EXPECT_LE(speed, 0.1f * 1.0001f);
    EXPECT_GE(speed, 0.05f * 0.9999f);
    EXPECT_LT(s->velocity.y, 0.0f);
    EXPECT_LE(std::fabs(std::atan2(s->velocity.x, -s->velocity.y)), 35.0f * 3.1416f / 180.0f);
  }
  EXPECT_EQ(sparks[0]->velocity, Point2(0.0f, -0.1f));
  // Pieces do not split again, whatever they bounce off.
  SetFloat(*effect, kGravity, 200.0f);
  for (int32_t frame = 1; frame < 40; ++frame) effect->Update(frame);
  EXPECT_EQ(Sparks().size(), 4u);

  // At the population cap the rest of the pieces are not made.
  SetFloat(*effect, kLimit, 2.0f);
  SetFloat(*effect, kGravity, 0.0f);
  effect->Rewind(0);
  effect->Update(0);
  EXPECT_EQ(Sparks().size(), 2u);
}

// The lit columns of one frame row.
std::vector<int32_t> LitColumns(const Bitmap& frame, int32_t y) {
  std::vector<int32_t> lit;
  for (int32_t x = 0; x < frame.GetWidth(); ++x) {
    if (frame.PixelAddress(x, y)[1] > 0) lit.push_back(x);
  }
  return lit;
}

TEST_F(SparkEffectTest, ASparkIsAStreakBackAlongItsMotionAtLeastMinLengthLong) {
  // 200 x 60: one spark from (40, 30) to the right; stretch 1.5.
  const struct {
    float pixelsPerFrame;
    float minLength;
    int32_t length;  // of the streak, head to tail, in pixels
  } cases[] = {{10.0f, 2.0f, 15}, {1.0f, 6.0f, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixelsPerFrame);
    host.SetFrameSize(200, 60);
    SetFloat(*effect, kSpeed, c.pixelsPerFrame / 200.0f / 0.00025f);
    SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
    SetFloat(*effect, kLifetime, 100.0f);
    SetFloat(*effect, kMinLength, c.minLength);
    SetFloat(*effect, kSparkWidth, 20.0f);  // 4 pixels
    SetFloat(*effect, kTailAlpha, 1.0f);
    SetBits(*effect, kFloor, 0);
    shape.birthPosition = {0.2f, 0.5f};
    shape.birthDirection = {1.0f, 0.0f};
    effect->Rewind(0);
    for (int32_t frame = 0; frame < 12; ++frame) {
      host.SetFrameSize(200, 60);
      effect->Update(frame);
    }
    const float head = Sparks()[0]->position.x * 200.0f;
    const std::vector<int32_t> lit = LitColumns(host.Frame(), 30);
    ASSERT_FALSE(lit.empty());
    // The round ends reach half the width (2 pixels, 1 at the tail) past
    // the streak's ends.
    EXPECT_NEAR(static_cast<float>(lit.back()), head + 1.0f, 1.5f);
    EXPECT_NEAR(static_cast<float>(lit.front()), head - static_cast<float>(c.length) - 1.0f, 1.5f);
    EXPECT_EQ(lit.size(), static_cast<std::size_t>(lit.back() - lit.front() + 1)) << "one streak, no gap";
  }
}

// The brightest pixel of the frame.
int32_t Brightest(const Bitmap& frame) {
  int32_t most = 0;
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) most = std::max<int32_t>(most, frame.PixelAddress(x, y)[1]);
  }
  return most;
}

// A spark is hottest as it leaves the grinder: full brightness from its
// first frame, unless fadeIn asks for the fade of other particles.
TEST_F(SparkEffectTest, ASparkIsBornAtFullBrightnessUnlessItFadesIn) {
  SetFloat(*effect, kSpeed, 8.0f / 160.0f / 0.00025f);
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  SetFloat(*effect, kSparkWidth, 30.0f);  // about 5 pixels
  // Fades of 25 × 30 ÷ 128 = 5.9 frames.
  SetFloat(*effect, kLifetime, 30.0f);
  SetBits(*effect, kFloor, 0);
  shape.birthPosition = {0.1f, 0.5f};
  shape.birthDirection = {1.0f, 0.0f};
  for (const int32_t fadeIn : {0, 1}) {
    SCOPED_TRACE(fadeIn);
    SetBits(*effect, kFadeIn, fadeIn);
    EXPECT_EQ(GetBits(*effect, kFadeIn), fadeIn);
    effect->Rewind(0);
    std::vector<int32_t> brightest;
    for (int32_t frame = 0; frame < 12; ++frame) {
      host.Frame().Create(160, 120);
      effect->Update(frame);
      brightest.push_back(Brightest(host.Frame()));
    }
    EXPECT_EQ(brightest.back(), 255);
    if (fadeIn == 0) {
      EXPECT_EQ(brightest.front(), 255);
    } else {
      EXPECT_LT(brightest.front(), 64);
      EXPECT_LT(brightest[3], brightest[5]);
    }
  }
}

// Every key of colorOverStreak counts, not only the head's and the tail's.
TEST_F(SparkEffectTest, TheStreakTakesEveryKeyOfItsColourTrack) {
  host.SetFrameSize(200, 60);
  ShowSquarePixels(host);
  SetFloat(*effect, kSpeed, 10.0f / 200.0f / 0.00025f);
  SetFloat(*effect, kStretch, 3.0f);
  SetFloat(*effect, kLifetime, 30.0f);
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  SetFloat(*effect, kSparkWidth, 30.0f);  // 6 pixels
  SetFloat(*effect, kTailAlpha, 1.0f);
  SetFloat(*effect, kTailWidth, 1.0f);
  SetBits(*effect, kFloor, 0);
  const float white[4] = {255, 255, 255, 255};
  const float red[4] = {255, 0, 0, 255};
  ASSERT_EQ(effect->InsertKey(kColorOverStreak, 0.0f, white), 1);
  ASSERT_EQ(effect->InsertKey(kColorOverStreak, 0.5f, red), 1);
  ASSERT_EQ(effect->InsertKey(kColorOverStreak, 1.0f, white), 1);
  shape.birthPosition = {0.1f, 0.5f};
  shape.birthDirection = {1.0f, 0.0f};
  effect->Rewind(0);
  // Past any fade-in.
  for (int32_t frame = 0; frame < 8; ++frame) {
    host.Frame().Create(200, 60);
    effect->Update(frame);
  }
  // 30 pixels long, head at x = 100.
  const float head = Sparks()[0]->position.x * 200.0f;
  const uint8_t* middle = host.Frame().PixelAddress(static_cast<int32_t>(head - 15.0f), 30);
  const uint8_t* nearHead = host.Frame().PixelAddress(static_cast<int32_t>(head - 2.0f), 30);
  const uint8_t* nearTail = host.Frame().PixelAddress(static_cast<int32_t>(head - 28.0f), 30);
  // Bytes blue, green, red.
  EXPECT_GT(middle[2], 200);
  EXPECT_LT(middle[1], 40);
  EXPECT_GT(nearHead[1], 200);
  EXPECT_GT(nearTail[1], 200);
}

TEST_F(SparkEffectTest, ASparkHasNoSpriteList) {
  host.AddImage("dot.png", 4, 4, 0xffffffffu);
  EXPECT_EQ(effect->AddImage(u"dot.png", nullptr), 0);
  EXPECT_EQ(effect->DoCommand(kAddImage, const_cast<char*>("dot.png")), 0);
  EXPECT_EQ(effect->GetImageCount(), 0);
  EXPECT_EQ(host.loadCount, 0);
}

}  // namespace
}  // namespace motes::testing
