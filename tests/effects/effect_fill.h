// Shared by the save and load tests: a document with one object element,
// an effect filled with a distinct value in every property (the burst's
// too), three sprites where it draws images and two keys in every track,
// and the check that two effects hold the same values, sprites and keys.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "effects/particle_system_effect.h"
#include "host/scene/pugi_dom.h"
#include "model/numeric.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {

// A document with one object element to save into and load from.
class Document {
 public:
  Document() {
    doc_.Parse("<object/>");
    node_ = host::WrapElement(doc_.Document().child("object"));
  }
  ~Document() { node_->Release(); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  DomElement* node() const { return node_; }
  pugi::xml_node xml() { return doc_.Document().child("object"); }
  std::string Text() const { return doc_.ToString(); }

 private:
  host::XmlDocument doc_;
  DomElement* node_;
};

// A distinct non-default value for every property row, in its slot form.
inline float DistinctSlot(const PropertyRow& row, int32_t i) {
  float slot = 0.0f;
  switch (row.storage) {
    case Storage::kFlag:
      SetSlotBits(&slot, i + 1);
      break;
    case Storage::kByte:
      SetSlotBits(&slot, 0);
      SetSlotByte(&slot, 1);
      break;
    case Storage::kHalfPeriod:
    case Storage::kInteger:
      slot = static_cast<float>(60 + i);
      break;
    default:
      slot = 1.5f + static_cast<float>(i) * 3.25f;
      break;
  }
  return slot;
}

inline std::vector<const char*> TrackKeys(const EffectTypeTable& table) {
  std::vector<const char*> keys;
  for (ColorTrackId id : table.colorTracks) keys.push_back(ColorTrackKey(id));
  for (const TrackRow& row : table.trackMembers) keys.push_back(TrackKey(row.id));
  return keys;
}

// Sprites from a.png, a2.png and b.png, which the host must know.
inline void Fill(ParticleSystemEffect& effect) {
  int32_t i = 0;
  for (const auto rows : {effect.Table().properties, effect.Table().bursts}) {
    for (const PropertyRow& row : rows) {
      if (row.storage == Storage::kText) continue;
      const float slot = DistinctSlot(row, i++);
      ASSERT_TRUE(effect.SetProperty(row.key, &slot)) << row.key;
    }
  }
  SetFloat(effect, kLifetime, 33.0f);
  if (effect.Table().drawsImages) {
    ASSERT_EQ(effect.AddImage(u"a.png", u"a2.png"), 1);
    ASSERT_EQ(effect.AddImage(u"b.png", nullptr), 1);
    ASSERT_EQ(effect.AddImage(u"a.png", nullptr), 1);
  }
  float k = 0.25f;
  for (const char* key : TrackKeys(effect.Table())) {
    const float a[4] = {k, k + 1, k + 2, k + 3};
    const float b[4] = {k * 2, k + 5, k + 6, k + 7};
    effect.InsertKey(key, 0.0f, a);
    effect.InsertKey(key, 0.75f, b);
    k += 0.5f;
  }
}

inline void ExpectSame(ParticleSystemEffect& a, ParticleSystemEffect& b) {
  for (const auto rows : {a.Table().properties, a.Table().bursts}) {
    for (const PropertyRow& row : rows) {
      if (row.storage == Storage::kText) continue;
      float va, vb;
      SetSlotBits(&va, 0);
      SetSlotBits(&vb, 0);
      ASSERT_TRUE(a.GetProperty(row.key, &va));
      ASSERT_TRUE(b.GetProperty(row.key, &vb));
      EXPECT_EQ(SlotBits(&va), SlotBits(&vb)) << row.key;
    }
  }
  EXPECT_EQ(GetFloat(a, kLifetime), GetFloat(b, kLifetime));
  ASSERT_EQ(a.GetImageCount(), b.GetImageCount());
  for (int32_t i = 0; i < a.GetImageCount(); ++i) {
    EXPECT_EQ(std::u16string(a.GetImagePath(i)), std::u16string(b.GetImagePath(i)));
    EXPECT_EQ(a.Sprites().Entries()[i].secondImagePath, b.Sprites().Entries()[i].secondImagePath);
  }
  for (const char* key : TrackKeys(a.Table())) {
    ASSERT_EQ(a.GetKeyCount(key), b.GetKeyCount(key)) << key;
    for (int32_t i = 0; i < a.GetKeyCount(key); ++i) {
      float ta, tb, va[4] = {}, vb[4] = {};
      ASSERT_EQ(a.GetKeyByIndex(key, i, &ta, va), 1);
      ASSERT_EQ(b.GetKeyByIndex(key, i, &tb, vb), 1);
      EXPECT_EQ(ta, tb) << key;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(va[c], vb[c]) << key;
    }
  }
}

}  // namespace motes::testing
