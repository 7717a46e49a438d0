// What each record hands the sprite drawing: image choice, fade length,
// the frame-size check of SpriteParticle, and the fallback dot.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "effects/particle.h"
#include "effects/sprite_particle.h"
#include "host/pugi_dom.h"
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

}  // namespace
}  // namespace motes::testing
