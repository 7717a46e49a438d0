// What each record hands the sprite drawing: image choice, fade length,
// the frame-size check of SpriteParticle, and the fallback dot.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effect_constants.h"
#include "effects/particle.h"
#include "effects/sprite_particle.h"
#include "host/scene/pugi_dom.h"
#include "model/keys.h"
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
  // particle over 25 fps × 5 = 125, held to the cap of 50.
  Particle p(particle.get());
  Place(p, 0.5f, 0.5f);
  p.lifetime = 25;
  p.age = 10;
  p.Draw();
  EXPECT_NEAR(Pixel(54, 54)[0], 51, 1);  // 10 / 50 × 255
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

}  // namespace
}  // namespace motes::testing
