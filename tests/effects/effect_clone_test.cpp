// Cloning: images, values and sequences of the sprite types. That a clone
// draws as its original did is checked for every type in
// tests/effects/effect_contract_test.cpp.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "model/table_editor.h"
#include "motes/attach_image_record.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// Registers three 4 by 4 pictures with the recording host, then clones effects and compares each
// copy with its source. The host counts loads and outstanding images, so a test can tell a picture
// loaded again from one merely shared. Destroying the source before the clone shows whether the
// copy still depends on it.
class CloneTest : public EffectTest {
 protected:
  void SetUp() override {
    host.AddImage("a.png", 4, 4, 0xff0000ffu);
    host.AddImage("a2.png", 4, 4, 0xff00ff00u);
    host.AddImage("b.png", 4, 4, 0xffff0000u);
  }
  // The returned pointer owns the copy. The cast is unchecked and relies on Clone giving back the
  // source's own type.
  template <class T>
  std::unique_ptr<T> CloneOf(T& source) {
    EffectObject* copy = source.Clone();
    EXPECT_NE(copy, nullptr);
    return std::unique_ptr<T>(static_cast<T*>(copy));
  }
};

TEST_F(CloneTest, CloneLoadsItsOwnImagesAndBalancesEveryRelease) {
  auto source = Make<ParticleEffect>();
  source->AddImage(u"a.png", u"a2.png");
  source->AddImage(u"b.png", nullptr);
  uint8_t pixels[4 * 4 * 4] = {};
  // Identifier 3 is what the name "<attached 3>" below refers to; 16 is the bytes in a row, four
  // pixels of four bytes.
  AttachImageRecord record{3, pixels, 4, 4, 16};
  source->SetProperty(kAttachImage, reinterpret_cast<const float*>(&record));
  source->AddImage(u"<attached 3>", nullptr);
  const int32_t loads = host.loadCount;
  auto clone = CloneOf(*source);
  // Three loads are a.png, a2.png and b.png; the attached image adds none.
  EXPECT_EQ(host.loadCount - loads, 3);
  ASSERT_EQ(clone->GetImageCount(), 3);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NE(clone->Sprites().Entries()[i].image, source->Sprites().Entries()[i].image);
  }
  EXPECT_NE(clone->Sprites().Entries()[0].secondImage, source->Sprites().Entries()[0].secondImage);
  // The attached image refers to the same host pixels.
  EXPECT_EQ(clone->Sprites().Entries()[2].image->GetBits(), pixels);
  source.reset();
  // The source has given its images back, so these three are the clone's own.
  EXPECT_EQ(host.Outstanding(), 3);
  clone.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(CloneTest, CloneCopiesEveryValueAndStaysIndependent) {
  auto source = Make<SpriteParticleEffect>();
  SetFloat(*source, kSize, 10.0f);
  SetFloat(*source, kSwayJitter, 12.0f);
  SetBits(*source, kEdgeInteraction, 1);
  SetByte(*source, kRandomSpinDirection, 1);
  const float half = 0.5f;
  source->InsertKey(kSizeTrack, 0.0f, &half);
  for (int32_t f = 0; f < 5; ++f) source->Update(f);
  // The base of 10 times the track's 0.5 gives a current value of 5.
  ASSERT_EQ(GetFloat(*source, kSize), 5.0f);
  // Without living particles here, the clone's count of zero below would prove nothing.
  ASSERT_GT(source->GetLiveCount(), 0);

  auto clone = CloneOf(*source);
  EXPECT_EQ(clone->GetHandle(), 0);
  EXPECT_EQ(clone->GetLiveCount(), 0);
  EXPECT_EQ(clone->GetShape(), source->GetShape());
  for (const PropertyRow& row : SpriteParticleEffect::TypeTable().properties) {
    // Values are compared as raw bits, which leaves out text rows.
    if (row.storage == Storage::kText) continue;
    EXPECT_EQ(GetBits(*clone, row.key), GetBits(*source, row.key)) << row.key;
  }
  EXPECT_EQ(clone->PerFrame(Param::Speed), source->PerFrame(Param::Speed));
  // The current value of 5 was compared in the loop; the base must come across too, or the track
  // would scale the wrong number.
  EXPECT_EQ(clone->Value(Param::Size).base, 10.0f);
  EXPECT_EQ(clone->GetEdgeMap().LastEdgeTime(), source->GetEdgeMap().LastEdgeTime());
  EXPECT_EQ(clone->IsAnimated(), 1);

  // From here only the clone is changed, and the source must keep its empty track, its size of 5
  // and its lack of images.
  const float v = 2.0f;
  clone->InsertKey(kSwayOverLife, 0.0f, &v);
  EXPECT_EQ(source->GetKeyCount(kSwayOverLife), 0);
  SetFloat(*clone, kSize, 3.0f);
  EXPECT_EQ(GetFloat(*source, kSize), 5.0f);
  clone->AddImage(u"a.png", nullptr);
  EXPECT_EQ(source->GetImageCount(), 0);
  // The clone runs on its own.
  for (int32_t f = 0; f < 3; ++f) clone->Update(f);
  EXPECT_GT(clone->GetLiveCount(), 0);
}

TEST_F(CloneTest, SpriteCloneHoldsSequenceFramesOfItsOwn) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("motes_clone_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"rain_01.png", "rain_02.png"}) {
    // The files hold a single byte, as the pictures themselves are registered with the host under
    // the same names.
    std::ofstream(folder / name) << "x";
    host.AddImage(name, 2, 2, 0xffffffffu);
  }
  host.mediaFolder = Utf8ToWide(folder.string() + "/");
  auto source = Make<SpriteParticleEffect>();
  // One file name is given, and both numbered frames must be found.
  source->DoCommand(kLoadSequence, const_cast<char*>("rain_01.png"));
  ASSERT_EQ(source->Sequence().Frames().size(), 2u);
  auto clone = CloneOf(*source);
  ASSERT_EQ(clone->Sequence().Frames().size(), 2u);
  // Different pointers mean that the clone holds its own frame, not the source's.
  EXPECT_NE(clone->Sequence().Frames()[0], source->Sequence().Frames()[0]);
  EXPECT_EQ(clone->CachedFrameWidth(), source->CachedFrameWidth());
  source.reset();
  clone.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  std::filesystem::remove_all(folder);
}

TEST_F(CloneTest, EditorCompanionsKnowTheirEffect) {
  auto effect = Make<ParticleEffect>();
  auto* editor = static_cast<TableEditor*>(effect->CreateEditor(&host));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetObject(), effect.get());
  EXPECT_EQ(editor->GetContext(), &host);
  EXPECT_EQ(editor->GetFlags(), 0);
  // No smart pointer holds the editor, so it is ended by hand, while its effect still exists.
  editor->Destroy();
}

}  // namespace
}  // namespace motes::testing
