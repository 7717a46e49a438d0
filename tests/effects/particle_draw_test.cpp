// What each record hands the sprite drawing: image choice, fade length,
// the frame-size check of SpriteParticle, and the fallback dot.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "effects/effect_constants.h"
#include "effects/particle.h"
#include "effects/sprite_particle.h"
#include "host/scene/pugi_dom.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

class ParticleDrawTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(100, 100);
    Clear();
  }
  void Clear() {
    Bitmap& f = host.Frame();
    std::memset(f.GetBits(), 0, static_cast<std::size_t>(f.GetStride()) * f.GetHeight());
  }
  const uint8_t* Pixel(int32_t x, int32_t y) { return host.Frame().PixelAddress(x, y); }
  template <class P>
  void Place(P& p, float x, float y) {
    p.position = {x, y};
    p.size = 0.1f;
    p.lifetime = 0;  // full alpha
  }
};

TEST_F(ParticleDrawTest, WithoutImagesBothRecordsDrawTheBaseDot) {
  auto particle = Make<ParticleEffect>();
  auto sprite = Make<SpriteParticleEffect>();
  Particle p(particle.get());
  Place(p, 0.5f, 0.5f);
  p.Draw();
  EXPECT_GT(Pixel(50, 50)[0], 0);
  Clear();
  SpriteParticle s(sprite.get());
  Place(s, 0.25f, 0.25f);
  s.Draw();
  EXPECT_GT(Pixel(25, 25)[0], 0);
  EXPECT_EQ(Pixel(50, 50)[0], 0);
}

TEST_F(ParticleDrawTest, FrameSizeChangeReloadsTheOwnedSprites) {
  host.AddImage("a.png", 4, 4, 0xffffffffu);
  auto effect = Make<SpriteParticleEffect>();
  ASSERT_EQ(effect->CachedFrameWidth(), 100);
  effect->AddImage(u"a.png", nullptr);
  SpriteParticle s(effect.get());
  Place(s, 0.5f, 0.5f);
  s.Draw();
  EXPECT_EQ(host.loadCount, 1);
  host.SetFrameSize(64, 48);
  s.Draw();
  EXPECT_EQ(host.loadCount, 2);
  EXPECT_EQ(effect->CachedFrameWidth(), 64);
  EXPECT_EQ(effect->CachedFrameHeight(), 48);
  s.Draw();
  EXPECT_EQ(host.loadCount, 2);
  effect.reset();
  EXPECT_EQ(host.Outstanding(), 0);
}

TEST_F(ParticleDrawTest, FileManagementReportsTheSpriteList) {
  host.AddImage("a.png", 4, 4, 0xffffffffu);
  host.AddImage("b.png", 4, 4, 0xffffffffu);
  host.mediaFolder = u"D:\\media\\";
  auto effect = Make<ParticleEffect>();
  effect->AddImage(u"b.png", nullptr);
  effect->AddImage(u"a.png", nullptr);
  effect->AddImage(u"b.png", nullptr);
  int32_t count = 5;
  effect->ListFiles(nullptr, &count);
  ASSERT_EQ(count, 2);
  FileEntry list[2];
  effect->ListFullPaths(list, &count);
  EXPECT_EQ(std::u16string(list[0]), u"D:\\media\\a.png");
  FileNamePair pair{};
  CopyText(pair.oldName, u"D:\\media\\a.png", kPathBufferSize);
  CopyText(pair.newName, u"c.png", kPathBufferSize);
  effect->ReplaceFiles(&pair, 1);
  EXPECT_EQ(std::u16string(effect->GetImagePath(1)), u"c.png");

  host::XmlDocument doc;
  doc.Parse("<files/>");
  DomElement* node = host::WrapElement(doc.Document().child("files"));
  EXPECT_TRUE(effect->WriteFileReferences(node));
  node->Release();
  std::vector<pugi::xml_node> refs;
  for (pugi::xml_node n : doc.Document().child("files").children()) refs.push_back(n);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_STREQ(refs[1].attribute(kFileKind).value(), "sprite");
  EXPECT_STREQ(refs[1].attribute(kFileOwner).value(), "FixedEmitterShape");
  EXPECT_STREQ(refs[1].attribute(kFilePath).value(), "D:\\media\\c.png");
}

TEST_F(ParticleDrawTest, SpriteSeedChoosesTheEntry) {
  host.AddImage("red.png", 4, 4, 0xffff0000u);
  host.AddImage("green.png", 4, 4, 0xff00ff00u);
  host.AddImage("blue.png", 4, 4, 0xff0000ffu);
  auto effect = Make<ParticleEffect>();
  for (const char16_t* name : {u"red.png", u"green.png", u"blue.png"}) effect->AddImage(name, nullptr);
  Particle p(effect.get());
  Place(p, 0.5f, 0.5f);
  p.spriteSeed = 7;  // 7 mod 3 = entry 1
  p.Draw();
  // Not centred: the sprite's top-left corner is the particle's position.
  const uint8_t* px = Pixel(54, 54);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(Pixel(45, 45)[1], 0);
}

TEST_F(ParticleDrawTest, FadeLengthsDifferBetweenTheRecords) {
  host.AddImage("white.png", 4, 4, 0xffffffffu);
  auto particle = Make<ParticleEffect>();
  auto sprite = Make<SpriteParticleEffect>();
  particle->AddImage(u"white.png", nullptr);
  sprite->AddImage(u"white.png", nullptr);
  SetBits(*sprite, kCentered, 0);
  // Lifetime 25: the sprite particle fades over 25 × 0.2 = 5 steps; the
  // particle over 25 fps × 25 / 128 = 4.88 steps, and at 50 fps over twice
  // that.
  Particle p(particle.get());
  Place(p, 0.5f, 0.5f);
  p.lifetime = 25;
  p.age = 2;
  p.Draw();
  EXPECT_NEAR(Pixel(54, 54)[0], 104, 1);  // 2 / 4.88 × 255
  Clear();
  host.frameRate = 50;
  p.Draw();
  EXPECT_NEAR(Pixel(54, 54)[0], 52, 1);  // 2 / 9.77 × 255
  host.frameRate = 25;
  Clear();
  SpriteParticle s(sprite.get());
  Place(s, 0.5f, 0.5f);
  s.lifetime = 25;
  s.age = 2;
  s.Draw();
  EXPECT_NEAR(Pixel(54, 54)[0], 102, 1);  // 2 / 5 × 255
  Clear();
  s.age = 10;
  s.Draw();
  EXPECT_EQ(Pixel(54, 54)[0], 255);
}

// Both records fade in and out over about a fifth of the life at the usual
// frame rates and reach full alpha in between for any lifetime of ten steps
// or more; the fade is held to 50 steps for very long lives.
TEST_F(ParticleDrawTest, ParticlesReachFullAlphaBetweenShortFades) {
  host.AddImage("white.png", 4, 4, 0xffffffffu);
  auto particle = Make<ParticleEffect>();
  auto sprite = Make<SpriteParticleEffect>();
  particle->AddImage(u"white.png", nullptr);
  sprite->AddImage(u"white.png", nullptr);
  SetBits(*particle, kCentered, 0);
  SetBits(*sprite, kCentered, 0);
  struct Look {
    int32_t peak = 0;
    int32_t firstFull = -1;  // first age drawn at full alpha
    int32_t lastFull = -1;
  };
  // The effect base draws ages 1 to the lifetime.
  auto drawn = [&](auto& record, int32_t lifetime) {
    Look look;
    Place(record, 0.5f, 0.5f);
    record.lifetime = lifetime;
    for (int32_t age = 1; age <= lifetime; ++age) {
      Clear();
      record.age = age;
      record.Draw();
      const int32_t v = Pixel(54, 54)[0];
      look.peak = std::max(look.peak, v);
      if (v == 255 && look.firstFull < 0) look.firstFull = age;
      if (v == 255) look.lastFull = age;
    }
    return look;
  };
  for (const int32_t fps : {24, 25, 30}) {
    host.frameRate = fps;
    for (const int32_t lifetime : {10, 11, 30, 100, 400}) {
      SCOPED_TRACE(::testing::Message() << fps << " fps, lifetime " << lifetime);
      Particle p(particle.get());
      SpriteParticle s(sprite.get());
      for (const Look& look : {drawn(p, lifetime), drawn(s, lifetime)}) {
        EXPECT_EQ(look.peak, 255);
        // Fades of 0.18 to 0.25 of the life, rounded up to whole steps.
        EXPECT_GE(look.firstFull, lifetime * 18 / 100);
        EXPECT_LE(look.firstFull, lifetime / 4 + 1);
        EXPECT_GE(lifetime - look.lastFull, lifetime * 18 / 100);
        EXPECT_LE(lifetime - look.lastFull, lifetime / 4 + 1);
      }
    }
  }
  host.frameRate = 25;
  Particle p(particle.get());
  const Look longLife = drawn(p, 2000);
  EXPECT_EQ(longLife.firstFull, 50);
  EXPECT_EQ(longLife.lastFull, 1950);
}

TEST_F(ParticleDrawTest, SequenceFramesFollowTheAge) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("motes_draw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "leaf_1.png") << "x";
  std::ofstream(folder / "leaf_2.png") << "x";
  host.AddImage("leaf_1.png", 4, 4, 0xffff0000u);
  host.AddImage("leaf_2.png", 4, 4, 0xff0000ffu);
  host.mediaFolder = Utf8ToWide(folder.string() + "/");
  auto effect = Make<SpriteParticleEffect>();
  SetBits(*effect, kCentered, 0);
  effect->DoCommand(kLoadSequence, const_cast<char*>("leaf_1.png"));
  ASSERT_EQ(effect->Sequence().Frames().size(), 2u);
  SpriteParticle s(effect.get());
  Place(s, 0.5f, 0.5f);
  // Without a cycle the sequence stands on its first frame.
  s.Draw();
  EXPECT_EQ(Pixel(54, 54)[2], 255);
  SetFloat(*effect, kSequenceCycle, 20.0f);
  for (const auto& [age, red] : {std::pair{9, 255}, std::pair{10, 0}, std::pair{20, 255}}) {
    Clear();
    s.age = age;
    s.Draw();
    EXPECT_EQ(Pixel(54, 54)[2], red) << age;
  }
  effect.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  std::filesystem::remove_all(folder);
}

// A frame-size change reloads the sequence; when its files no longer load
// the sequence is empty and the record, with no sprite entries either, draws
// the base dot instead of a frame the host has already been given back.
TEST_F(ParticleDrawTest, SequenceThatNoLongerLoadsDrawsTheBaseDot) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("motes_reload_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "leaf_1.png") << "x";
  std::ofstream(folder / "leaf_2.png") << "x";
  host.AddImage("leaf_1.png", 4, 4, 0xffff0000u);
  host.AddImage("leaf_2.png", 4, 4, 0xffff0000u);
  host.mediaFolder = Utf8ToWide(folder.string() + "/");
  auto effect = Make<SpriteParticleEffect>();
  effect->DoCommand(kLoadSequence, const_cast<char*>("leaf_1.png"));
  ASSERT_EQ(effect->Sequence().Frames().size(), 2u);
  SpriteParticle s(effect.get());
  Place(s, 0.5f, 0.5f);
  s.Draw();
  EXPECT_EQ(Pixel(50, 50)[2], 255);
  EXPECT_EQ(Pixel(50, 50)[0], 0);  // red sprite

  host.ForgetImage("leaf_1.png");
  host.ForgetImage("leaf_2.png");
  host.SetFrameSize(80, 60);
  s.Draw();
  EXPECT_TRUE(effect->Sequence().Frames().empty());
  EXPECT_EQ(host.Outstanding(), 0);
  // The white dot at (40, 30), no red sprite.
  EXPECT_GT(Pixel(40, 30)[0], 0);
  EXPECT_EQ(Pixel(40, 30)[0], Pixel(40, 30)[2]);
  EXPECT_FALSE(host.badRelease);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace motes::testing
