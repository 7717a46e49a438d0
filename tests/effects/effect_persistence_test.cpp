// Save and Load: what the types that draw sprites write and read beyond
// what every type shares (tests/effects/effect_contract_test.cpp).
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "motes/keys.h"
#include "tests/effects/effect_fill.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// Saves effects into a small XML document, loads them into fresh effects and compares what comes
// back, or loads hand-written XML to pin down one rule of Load. The fixture registers the three
// image names that Fill adds as sprites; missing.png is not among them and yields no sprite. The
// tests also read the host's logs and counters to see what a load asked for.
class PersistenceTest : public EffectTest {
 protected:
  void SetUp() override {
    host.AddImage("a.png", 4, 4, 0xff0000ffu);
    host.AddImage("a2.png", 4, 4, 0xff00ff00u);
    host.AddImage("b.png", 4, 4, 0xffff0000u);
  }
};

TEST_F(PersistenceTest, ParticleEffectRoundTripsEverything) {
  auto source = Make<ParticleEffect>();
  Fill(*source);
  Document doc;
  EXPECT_EQ(source->Save(doc.node()), 1);
  const pugi::xml_node element = doc.xml().child(kEffectElement);
  ASSERT_TRUE(element);
  // Attributes in the saving order of the table.
  std::vector<std::string> names;
  for (pugi::xml_attribute a : element.attributes()) names.push_back(a.name());
  ASSERT_EQ(names.size(), ParticleEffect::TypeTable().properties.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], ParticleEffect::TypeTable().properties[i].key);
  }
  // Fill adds a.png, b.png and a.png again, and each gets its own reference: a repeated image is
  // not merged.
  EXPECT_EQ(std::distance(doc.xml().children(kFileReference).begin(), doc.xml().children(kFileReference).end()), 3);
  // The burst's settings last, after everything a host reads by position,
  // in the order of their rows.
  const pugi::xml_node burst = doc.xml().last_child();
  ASSERT_STREQ(burst.name(), kBurstElement);
  names.clear();
  for (pugi::xml_attribute a : burst.attributes()) names.push_back(a.name());
  ASSERT_EQ(names.size(), ParticleEffect::TypeTable().bursts.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], ParticleEffect::TypeTable().bursts[i].key);

  // Filling the source may already have asked for features, so the log is emptied to leave what
  // the second effect asks for.
  host.featureRequests.clear();
  auto loaded = Make<ParticleEffect>();
  EXPECT_EQ(loaded->Load(doc.node()), 1);
  ExpectSame(*source, *loaded);
  EXPECT_EQ(loaded->IsAnimated(), 1);
  // The colour track asks for the host features even without kAdditive.
  ASSERT_GE(host.featureRequests.size(), 2u);
  // Compares the last two requests, as properties applied earlier in the load may add their own
  // before them. The size check above keeps end() - 2 inside the vector.
  EXPECT_EQ(std::vector<int32_t>(host.featureRequests.end() - 2, host.featureRequests.end()),
            std::vector<int32_t>({3, 2}));
}

TEST_F(PersistenceTest, SpriteParticleEffectRoundTripsEverything) {
  auto source = Make<SpriteParticleEffect>();
  Fill(*source);
  // Replaces the value Fill put here with a fraction. It is cut, not rounded: 40.9 is saved as 40,
  // and the source itself already reads 40, or ExpectSame below would find the two effects
  // different.
  SetFloat(*source, kSwayHalfPeriod, 40.9f);
  source->DoCommand(kLoadSequence, const_cast<char*>("snow_0001.png"));
  Document doc;
  source->Save(doc.node());
  const pugi::xml_node element = doc.xml().child(kEffectElement);
  EXPECT_STREQ(element.attribute(kSwayHalfPeriod).value(), "40");
  EXPECT_STREQ(element.attribute(kSequencePath).value(), "snow_0001.png");
  EXPECT_STREQ(element.attribute(kRandomSpinDirection).value(), "1");

  auto loaded = Make<SpriteParticleEffect>();
  loaded->Load(doc.node());
  ExpectSame(*source, *loaded);
  EXPECT_EQ(GetFloat(*loaded, kSwayHalfPeriod), 40.0f);
  // ExpectSame skips text properties, so the path needs this check of its own.
  EXPECT_EQ(loaded->Sequence().Path(), "snow_0001.png");
  EXPECT_EQ(loaded->IsAnimated(), 1);
}

TEST_F(PersistenceTest, SaveWritesBaseValuesAndLoadRestoresThemAsCurrent) {
  auto source = Make<ParticleEffect>();
  SetFloat(*source, kSize, 10.0f);
  const float half = 0.5f;
  source->InsertKey(kSizeTrack, 0.0f, &half);
  // Update applies the size track to the base, 10 * 0.5 = 5, so base and current value differ
  // before the save. If they were equal, the saved 10 would not show which of the two was written.
  source->Update(0);
  ASSERT_EQ(GetFloat(*source, kSize), 5.0f);
  Document doc;
  source->Save(doc.node());
  EXPECT_EQ(doc.xml().child(kEffectElement).attribute(kSize).as_float(), 10.0f);
  auto loaded = Make<ParticleEffect>();
  loaded->Load(doc.node());
  EXPECT_EQ(GetFloat(*loaded, kSize), 10.0f);
}

TEST_F(PersistenceTest, LoadingOneDocumentTwiceAppendsTheSprites) {
  auto source = Make<SpriteParticleEffect>();
  source->AddImage(u"a.png", nullptr);
  source->AddImage(u"b.png", u"a2.png");
  source->AddImage(u"a.png", nullptr);
  Document doc;
  source->Save(doc.node());
  auto loaded = Make<SpriteParticleEffect>();
  loaded->Load(doc.node());
  loaded->Load(doc.node());
  // Load adds to the sprite list and does not clear it: 3 + 3 = 6. Index 4 is therefore entry 1 of
  // the second pass, b.png with its second image a2.png.
  ASSERT_EQ(loaded->GetImageCount(), 6);
  EXPECT_EQ(std::u16string(loaded->GetImagePath(4)), u"b.png");
  EXPECT_EQ(loaded->Sprites().Entries()[4].secondImagePath, u"a2.png");
  // Without keys the effect is not marked animated.
  EXPECT_EQ(loaded->IsAnimated(), 0);
  // Both effects must be gone before Outstanding is read, so that the count is taken after they
  // have let go of what they held.
  source.reset();
  loaded.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

// A track without keys is saved as nothing, so a saved empty track and no
// track read alike; an element that holds no keys is data for its track.
TEST_F(PersistenceTest, EmptyTracksSaveNothingAndAnEmptyElementLoadsAsEmpty) {
  auto fresh = Make<ParticleEffect>();
  Document saved;
  fresh->Save(saved.node());
  for (const char* key : TrackKeys(fresh->Table())) EXPECT_FALSE(saved.xml().child(key)) << key;

  host::XmlDocument doc;
  // Two tracks are present but empty and the rate track is absent. All three get a key below, so
  // the load shows the difference: an empty element clears the keys, a missing one leaves them.
  doc.Parse("<object><colorOverLife/><sizeOverLife/></object>");
  DomElement* node = host::WrapElement(doc.Document().child("object"));
  auto effect = Make<ParticleEffect>();
  const float key[4] = {1, 1, 1, 1};
  effect->InsertKey(kColorOverLife, 0.5f, key);
  effect->InsertKey(kSizeOverLife, 0.5f, key);
  effect->InsertKey(kRateTrack, 0.5f, key);
  host.featureRequests.clear();
  effect->Load(node);
  node->Release();
  EXPECT_EQ(effect->GetKeyCount(kColorOverLife), 0);
  EXPECT_EQ(effect->GetKeyCount(kSizeOverLife), 0);
  EXPECT_EQ(effect->GetKeyCount(kRateTrack), 1);  // not in the document: kept
  // The colour track's element brings no keys, yet its presence is enough for the load to ask for
  // the features.
  EXPECT_EQ(host.featureRequests, std::vector<int32_t>({3, 2}));
}

TEST_F(PersistenceTest, FileReferencesPreferTheResourceAndSkipEmptyOnes) {
  Bitmap image;
  image.Create(2, 2);
  host.AddResource("SPARK", 7, image);
  host::XmlDocument doc;
  // Of the four references, the first loads its resource and never tries a.png, the second has no
  // main image and is skipped without a load, the third is tried and fails, and the fourth loads.
  // That leaves two sprites and three entries in the load log.
  doc.Parse(R"(<object>
      <fileReference imagePath="a.png" resourceName="SPARK" resourceId="7"/>
      <fileReference secondImagePath="a2.png"/>
      <fileReference imagePath="missing.png"/>
      <fileReference imagePath="b.png"/>
    </object>)");
  DomElement* node = host::WrapElement(doc.Document().child("object"));
  auto effect = Make<ParticleEffect>();
  const int32_t before = host.modifiedCount;
  effect->Load(node);
  node->Release();
  ASSERT_EQ(effect->GetImageCount(), 2);
  EXPECT_EQ(std::u16string(effect->GetImagePath(0)), u"");
  EXPECT_EQ(std::u16string(effect->GetImagePath(1)), u"b.png");
  EXPECT_EQ(host.loadLog, std::vector<std::string>({"resource:SPARK:7", "missing.png", "b.png"}));
  // No effect element: no property is applied, nothing notified.
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(GetFloat(*effect, kSize), 30.0f);
  EXPECT_TRUE(host.featureRequests.empty());
}

TEST_F(PersistenceTest, ResourceSpritesSurviveASaveAndLoad) {
  Bitmap image;
  image.Create(2, 2);
  host.AddResource("dot", 16, image);
  auto source = Make<ParticleEffect>();
  ASSERT_EQ(source->AddResourceImage("dot", 16), 1);
  ASSERT_EQ(source->AddImage(u"b.png", nullptr), 1);
  Document doc;
  source->Save(doc.node());
  const pugi::xml_node first = doc.xml().child(kFileReference);
  EXPECT_STREQ(first.attribute(kResourceName).value(), "dot");
  EXPECT_STREQ(first.attribute(kResourceId).value(), "16");
  // A file sprite writes no resource attributes.
  EXPECT_FALSE(first.next_sibling(kFileReference).attribute(kResourceName));
  auto loaded = Make<ParticleEffect>();
  loaded->Load(doc.node());
  ASSERT_EQ(loaded->GetImageCount(), 2);
  EXPECT_EQ(loaded->Sprites().Entries()[0].resourceName, "dot");
  EXPECT_EQ(loaded->Sprites().Entries()[0].resourceId, 16);
  EXPECT_EQ(std::u16string(loaded->GetImagePath(1)), u"b.png");
}

TEST_F(PersistenceTest, MissingAttributesKeepTheirValuesAndLongTextsAreCut) {
  auto effect = Make<SpriteParticleEffect>();
  SetFloat(*effect, kSpeed, 77.0f);
  SetBits(*effect, kKernelOrientation, 1);
  // 300 letters plus _1.png make 306 characters. The text is cut to 259, which with the terminator
  // fills a 260-character buffer, so the number and extension are lost.
  const std::string longName(300, 'x');
  host::XmlDocument doc;
  doc.Parse("<object><effectElement size=\"12\" sequencePath=\"" + longName + "_1.png\"/></object>");
  DomElement* node = host::WrapElement(doc.Document().child("object"));
  effect->Load(node);
  node->Release();
  EXPECT_EQ(GetFloat(*effect, kSize), 12.0f);
  EXPECT_EQ(GetFloat(*effect, kSpeed), 77.0f);
  EXPECT_EQ(GetBits(*effect, kKernelOrientation), 1);
  EXPECT_EQ(effect->Sequence().Path(), std::string(259, 'x'));
}

TEST_F(PersistenceTest, LoadedIntegersReachTheSetterAsTheirBits) {
  host::XmlDocument doc;
  // What is kept depends on the property: 263 is 256 + 7 and leaves 7, 40.9 gives 40 and 12.7
  // gives 12. The kernel orientation is read back as raw bits, so the slot must hold the integer
  // 1, not the bit pattern of 1.0f.
  doc.Parse(R"(<object><effectElement kernelOrientation="1" additive="0" randomSpinDirection="263"
      swayHalfPeriod="40.9" sequenceCycle="12.7"/></object>)");
  DomElement* node = host::WrapElement(doc.Document().child("object"));
  auto effect = Make<SpriteParticleEffect>();
  effect->Load(node);
  node->Release();
  EXPECT_EQ(GetBits(*effect, kKernelOrientation), 1);
  EXPECT_EQ(effect->Integer(Param::RandomSpinDirection), 7);  // low byte of 263
  EXPECT_EQ(GetFloat(*effect, kSwayHalfPeriod), 40.0f);
  EXPECT_EQ(GetFloat(*effect, kSequenceCycle), 12.0f);
}

}  // namespace
}  // namespace motes::testing
