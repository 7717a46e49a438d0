/*
 * Exercises a sprite list against a recording host that serves pictures registered by name or
 * resource number and counts what it loads and takes back. A path given to the list either becomes
 * a host load, whose image the entry owns and must return, or is read as a numbered reference to
 * one of ten pixel slots inside the list, which involves no load or release. Most tests add
 * entries, perform one operation, then compare the entries with the host's counters and load log.
 * The counters carry the ownership checks, so several tests take a baseline just before the step
 * they measure, or close a scope so that the list's destructor has run before the totals are read.
 * The remaining tests cover path text: cutting, sorting, folder prefixes, renaming and XML output.
 */
#include "effects/sprite_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes {
namespace {

using testing::RecordingHost;

WideString W(const std::string& s) { return WidenAscii(s); }

// A null path and an empty one both come out as "", so a check against "" accepts either.
std::string Narrow(const WideChar* text) { return WideToUtf8(text ? WideString(text) : WideString()); }

// The host is a fixture member, so it outlives the lists that test bodies create as locals and can
// still take their images back. It is built anew for each test, which starts the counters and the
// log from zero.
struct SpriteListTest : ::testing::Test {
  void SetUp() override {
    host.AddImage("a.png", 4, 4, 0xff0000ffu);
    host.AddImage("b.png", 2, 2, 0xff00ff00u);
    host.AddImage("c.png", 3, 3, 0xffff0000u);
    host.AddImage("second.png", 1, 1, 0xffffffffu);
    // A default-built bitmap has no pixels. Registering it gives a name the host knows but whose
    // picture is unusable, a different failure from a name the host was not told about.
    Bitmap empty;
    host.AddImage("empty.png", empty);
    host.AddResource("SPARK", 7, MakeImage(5, 5));
  }
  static Bitmap MakeImage(int32_t w, int32_t h) {
    Bitmap b;
    b.Create(w, h);
    return b;
  }
  std::vector<std::string> Paths(const SpriteList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetImageCount(); ++i) out.push_back(Narrow(list.GetImagePath(i)));
    return out;
  }
  RecordingHost host;
};

TEST_F(SpriteListTest, AddsFileImagesAndOwnsThem) {
  {
    SpriteList list(&host, SpriteList::Flavor::kParticle);
    EXPECT_EQ(list.AddImage(W("a.png").c_str(), nullptr), 1);
    EXPECT_EQ(list.AddImage(W("b.png").c_str(), W("second.png").c_str()), 1);
    ASSERT_EQ(list.GetImageCount(), 2);
    const SpriteEntry& e = list.Entries()[1];
    EXPECT_EQ(e.ownsImage, 1);
    EXPECT_EQ(e.ownsSecondImage, 1);
    ASSERT_NE(e.image, nullptr);
    EXPECT_EQ(e.image->GetWidth(), 2);
    EXPECT_EQ(Narrow(e.secondImagePath.c_str()), "second.png");
    EXPECT_EQ(list.Entries()[0].secondImage, nullptr);
    EXPECT_EQ(list.Entries()[0].ownsSecondImage, 0);
    // The three loads are a.png, b.png and second.png. A second image counts as a load of its own
    // and has its own ownership flag.
    EXPECT_EQ(host.Outstanding(), 3);
  }
  // The list's destructor has run at the end of the inner scope, so this shows that destruction
  // alone returns both first and second images.
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_EQ(host.releaseCount, 3);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, FailedLoadsGiveBackWhatWasLoadedAndAddNothing) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  ASSERT_EQ(list.AddImage(W("a.png").c_str(), nullptr), 1);
  // Unknown file, image without pixels, good image with a bad second image.
  EXPECT_EQ(list.AddImage(W("missing.png").c_str(), nullptr), 0);
  EXPECT_EQ(list.AddImage(W("empty.png").c_str(), nullptr), 0);
  EXPECT_EQ(list.AddImage(W("b.png").c_str(), W("missing.png").c_str()), 0);
  EXPECT_EQ(list.AddImage(W("b.png").c_str(), W("empty.png").c_str()), 0);
  EXPECT_EQ(list.AddImageNarrow("b.png", "missing.png"), 0);
  EXPECT_EQ(list.AddImage(nullptr, nullptr), 0);
  EXPECT_EQ(list.GetImageCount(), 1);
  // The one image still out is a.png from the successful add. Three of the failed calls had a good
  // b.png with a bad second image, so its load has to be undone before the call returns 0.
  EXPECT_EQ(host.Outstanding(), 1);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, NarrowPathsAreStoredWideAndFlavorsDifferOnEmptyPaths) {
  SpriteList particle(&host, SpriteList::Flavor::kParticle);
  SpriteList sprite(&host, SpriteList::Flavor::kSprite);
  EXPECT_EQ(particle.AddImageNarrow("c.png", nullptr), 1);
  EXPECT_EQ(Narrow(particle.GetImagePath(0)), "c.png");
  EXPECT_TRUE(particle.Entries()[0].secondImagePath.empty());

  // The log length is taken first because the point is that no request reaches the host, which a
  // return value of 0 alone would not show.
  const std::size_t before = host.loadLog.size();
  EXPECT_EQ(particle.AddImageNarrow("", nullptr), 0);
  EXPECT_EQ(host.loadLog.size(), before);  // refused without asking the host

  // With a picture registered under the empty name, a load of "" can succeed. The sprite flavor
  // then returns 1 where the particle flavor returned 0 for the same path.
  host.AddImage("", 1, 1, 0xffffffffu);
  EXPECT_EQ(sprite.AddImageNarrow("", ""), 1);  // handed to the host's load
  EXPECT_EQ(host.loadLog.back(), "");
  // Null is not treated like "": it is refused here even though the host could now satisfy an
  // empty name.
  EXPECT_EQ(sprite.AddImageNarrow(nullptr, nullptr), 0);
}

TEST_F(SpriteListTest, NarrowPathsLongerThanTheBufferAreCut) {
  const std::string longName(300, 'x');
  host.AddImage(longName, 1, 1, 0xffffffffu);
  host.AddImage("y", 1, 1, 0xffffffffu);
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  // The host knows this picture by its full 300-character name and the add must still succeed,
  // while the path kept in the entry has 259 characters.
  ASSERT_EQ(list.AddImageNarrow(longName.c_str(), nullptr), 1);
  EXPECT_EQ(list.Entries()[0].imagePath.size(), 259u);
  ASSERT_EQ(list.AddImage(W("y").c_str(), W(longName).c_str()), 1);
  ASSERT_EQ(list.AddImageNarrow("y", longName.c_str()), 1);
  // Index 2 is the entry from the narrow call, since the wide call above took index 1. The cut
  // applies to a narrow second path as well as to a narrow first one.
  EXPECT_EQ(list.Entries()[2].secondImagePath.size(), 259u);
}

TEST_F(SpriteListTest, ResourceImagesAndTheirFailureMessage) {
  // The handler lambda captures nothing, so the vector has to be static for it to be reachable. A
  // static keeps its contents when the test is repeated in one process, hence the clear.
  static std::vector<std::string> shown;
  shown.clear();
  SetMessageBoxHandler([](const char* text, const char*) { shown.emplace_back(text); });
  {
    SpriteList list(&host, SpriteList::Flavor::kParticle);
    EXPECT_EQ(list.AddResourceImage("SPARK", 7), 1);
    ASSERT_EQ(list.GetImageCount(), 1);
    EXPECT_EQ(list.Entries()[0].ownsImage, 1);
    // A resource entry is identified by type and number, so its path stays empty. It therefore
    // shows up as "" in path listings.
    EXPECT_TRUE(list.Entries()[0].imagePath.empty());
    EXPECT_TRUE(shown.empty());

    EXPECT_EQ(list.AddResourceImage("SPARK", 8), 0);
    ASSERT_EQ(shown.size(), 1u);
    // The message must name both the resource type and its number, so a reader can tell which
    // resource failed to load.
    EXPECT_NE(shown[0].find("SPARK"), std::string::npos);
    EXPECT_NE(shown[0].find('8'), std::string::npos);

    const std::size_t loads = host.loadLog.size();
    EXPECT_EQ(list.AddResourceImage("", 1), 0);  // ParticleEffect refuses at once
    EXPECT_EQ(host.loadLog.size(), loads);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(list.AddResourceImage(nullptr, 1), 0);

    SpriteList sprite(&host, SpriteList::Flavor::kSprite);
    EXPECT_EQ(sprite.AddResourceImage("", 1), 0);  // asked, failed, told
    EXPECT_EQ(host.loadLog.size(), loads + 1);
    EXPECT_EQ(shown.size(), 2u);
  }
  // The handler is not part of the fixture and would stay in place after this test, so it is
  // removed here. That happens after the inner scope, once both lists are gone.
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, AttachedReferencesFollowTheAttachedPixels) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  EXPECT_EQ(list.AddImage(W("<attached 3>").c_str(), nullptr), 1);
  // The number is read after one separator character, optional blanks and an optional sign, and
  // reading stops at the first non-digit. Here "# +10xyz" yields 10, and the missing closing
  // bracket does not matter.
  EXPECT_EQ(list.AddImageNarrow("<attached# +10xyz", nullptr), 1);  // any separator, blanks, sign
  // Documents of earlier versions: "attached:N", in both widths.
  EXPECT_EQ(list.AddImage(W("attached:5").c_str(), nullptr), 1);
  EXPECT_EQ(list.AddImageNarrow("attached:6", nullptr), 1);
  EXPECT_TRUE(host.loadLog.empty());
  ASSERT_EQ(list.GetImageCount(), 4);
  // Numbers in paths count from one and slots from zero, so 3 gives AttachedImage(2) and 10 gives
  // AttachedImage(9). The entry points at the slot object itself, which is why a reference may be
  // added before pixels are attached.
  EXPECT_EQ(list.Entries()[0].image, &list.AttachedImage(2));
  EXPECT_EQ(list.Entries()[1].image, &list.AttachedImage(9));
  EXPECT_EQ(list.Entries()[2].image, &list.AttachedImage(4));
  EXPECT_EQ(list.Entries()[3].image, &list.AttachedImage(5));
  EXPECT_EQ(list.Entries()[0].ownsImage, 0);
  EXPECT_EQ(Narrow(list.GetImagePath(0)), "<attached 3>");

  // Pixels attached later are what the entry draws.
  EXPECT_EQ(list.Entries()[0].image->GetBits(), nullptr);
  // Sixteen bytes hold a 2 by 2 picture at 8 bytes a row. The list keeps the pointer and does not
  // copy the pixels, so this array must stay valid while the list may draw from it.
  uint8_t pixels[16] = {};
  list.Attach(3, pixels, 2, 2, 8);
  EXPECT_EQ(list.Entries()[0].image->GetBits(), pixels);

  EXPECT_EQ(list.RemoveImage(0), 1);
  // Removing an attached entry must not hand its image to the host, because the image is a member
  // of the list and did not come from a load.
  EXPECT_EQ(host.releaseCount, 0);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, AttachedNumbersOutsideOneToTenAddNothing) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  // The cases are numbers just outside the range, a negative one, missing digits, a non-digit
  // where the number should be, and a value too large for 32 bits, which must not wrap round into
  // the valid range.
  for (const char* path : {"<attached 0>", "<attached 11>", "<attached -1>", "<attached ", "<attached", "<attached x3>",
                           "<attached 99999999999999>", "attached:0", "attached:"}) {
    EXPECT_EQ(list.AddImage(W(path).c_str(), nullptr), 0) << path;
    EXPECT_EQ(list.AddImageNarrow(path, nullptr), 0) << path;
  }
  EXPECT_EQ(list.GetImageCount(), 0);
  // A malformed reference is rejected outright and is not tried as a file name, so the host sees
  // no request.
  EXPECT_TRUE(host.loadLog.empty());

  // The second image of an attached entry is still a file.
  EXPECT_EQ(list.AddImage(W("<attached 1>").c_str(), W("missing.png").c_str()), 0);
  EXPECT_EQ(list.AddImage(W("<attached 1>").c_str(), W("second.png").c_str()), 1);
  EXPECT_EQ(list.Entries()[0].ownsSecondImage, 1);
}

// Names that merely begin like a reference are files: no real file name can
// begin with the marker.
TEST_F(SpriteListTest, FileNamesThatLookLikeReferencesLoadAsFiles) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  const std::vector<std::string> names = {"attachedphoto.png", "attached_2.png", "attached 3.png", "attached"};
  for (const std::string& name : names) host.AddImage(name, 2, 2, 0xffffffffu);
  for (const std::string& name : names) {
    EXPECT_EQ(list.AddImage(W(name).c_str(), nullptr), 1) << name;
    EXPECT_EQ(list.AddImageNarrow(name.c_str(), nullptr), 1) << name;
  }
  // Four names, each added through the wide and the narrow call, make eight loads. A name wrongly
  // taken for a reference would lower this count.
  EXPECT_EQ(host.loadCount, 8);
  for (const SpriteEntry& entry : list.Entries()) EXPECT_EQ(entry.ownsImage, 1);
}

TEST_F(SpriteListTest, AttachTakesSlotsOneToTenOnly) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  uint8_t pixels[4] = {};
  list.Attach(0, pixels, 1, 1, 4);
  list.Attach(11, pixels, 1, 1, 4);
  list.Attach(-5, pixels, 1, 1, 4);
  // The out-of-range calls must leave the whole slot array untouched, so every slot is checked and
  // not just the two at the ends.
  for (int32_t i = 0; i < SpriteList::kAttachedImageCount; ++i) {
    EXPECT_EQ(list.AttachedImage(i).GetBits(), nullptr);
  }
  list.Attach(10, pixels, 1, 1, 4);
  EXPECT_EQ(list.AttachedImage(9).GetBits(), pixels);
}

TEST_F(SpriteListTest, RemoveImageShiftsLaterEntriesAndGivesImagesBack) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  list.AddImage(W("a.png").c_str(), W("second.png").c_str());
  list.AddImage(W("b.png").c_str(), nullptr);
  list.AddImage(W("c.png").c_str(), nullptr);
  // With three entries the valid indexes are 0 to 2. The values just outside must return 0 and
  // release nothing.
  EXPECT_EQ(list.RemoveImage(-1), 0);
  EXPECT_EQ(list.RemoveImage(3), 0);
  EXPECT_EQ(host.releaseCount, 0);
  EXPECT_EQ(list.RemoveImage(0), 1);
  // Two releases for one removed entry: a.png and its second image second.png.
  EXPECT_EQ(host.releaseCount, 2);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_EQ(Narrow(list.GetImagePath(-1)), "");
  EXPECT_EQ(Narrow(list.GetImagePath(2)), "");
}

TEST_F(SpriteListTest, ChooseBySeedWrapsAndHandlesNegativeSeeds) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  EXPECT_EQ(list.ChooseBySeed(7), nullptr);
  list.AddImage(W("a.png").c_str(), nullptr);
  list.AddImage(W("b.png").c_str(), nullptr);
  list.AddImage(W("c.png").c_str(), nullptr);
  // The index is the seed modulo the entry count, brought into the non-negative range. With three
  // entries, 7 gives 1, and -1 leaves remainder -1, which becomes 2 after adding 3. INT32_MIN
  // leaves -2 and so gives 1; negating it first would overflow, and reading it as unsigned would
  // give 2.
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0},  {7, 1},         {32767, 1},    {-1, 2},
                                                          {-3, 0}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const auto& [seed, index] : cases) {
    EXPECT_EQ(list.ChooseBySeed(seed), &list.Entries()[static_cast<std::size_t>(index)]) << seed;
  }
}

TEST_F(SpriteListTest, ListFilesCountsDistinctPathsInOrder) {
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  // The starting value of 5 shows that an empty list writes 0 and does not leave the count alone.
  int32_t count = 5;
  list.ListFiles(nullptr, &count);
  EXPECT_EQ(count, 0);

  list.AddImage(W("b.png").c_str(), W("second.png").c_str());
  list.AddImage(W("a.png").c_str(), nullptr);
  list.AddImage(W("a.png").c_str(), nullptr);
  list.AddImage(W("attached:2").c_str(), nullptr);
  list.AddResourceImage("SPARK", 7);
  list.ListFiles(nullptr, nullptr);  // no count: nothing happens
  count = 99;
  list.ListFiles(nullptr, &count);
  // Five entries give four distinct paths: a.png appears twice and counts once, and the resource
  // entry contributes the empty path.
  ASSERT_EQ(count, 4);
  // Calling with null slots first yields the number of records needed, and the second call fills
  // them. The count is output and not a capacity, so the caller must supply enough slots.
  FileEntry slots[4];
  list.ListFiles(slots, &count);
  EXPECT_EQ(count, 4);
  // Character-code order: "" < "a.png" < "attached:2" < "b.png"; second paths never listed.
  EXPECT_EQ(Narrow(slots[0]), "");
  EXPECT_EQ(Narrow(slots[1]), "a.png");
  EXPECT_EQ(Narrow(slots[2]), "attached:2");
  EXPECT_EQ(Narrow(slots[3]), "b.png");
}

TEST_F(SpriteListTest, FullPathsAndFileReferencesPutTheMediaFolderFirst) {
  host.mediaFolder = W("D:\\media\\");
  host.AddImage("C:\\img\\a.png", 1, 1, 0xffffffffu);
  host.AddImage("sub\\a.png", 1, 1, 0xffffffffu);
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  list.AddImage(W("sub\\a.png").c_str(), nullptr);
  list.AddImage(W("a.png").c_str(), nullptr);
  list.AddImage(W("C:\\img\\a.png").c_str(), nullptr);
  list.AddImage(W("a.png").c_str(), nullptr);
  // The four entries collapse to three, because a.png was added twice. The count starts at 0 below
  // and three records are still written, so it does not limit the output.
  FileEntry slots[3];
  int32_t count = 0;
  list.ListFullPaths(slots, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Narrow(slots[0]), "C:\\img\\a.png");
  // The media folder is put before a bare name only. A path that already contains a folder,
  // absolute or relative, is listed as it stands, and sorting applies to the finished paths.
  EXPECT_EQ(Narrow(slots[1]), "D:\\media\\a.png");
  EXPECT_EQ(Narrow(slots[2]), "sub\\a.png");

  host::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<root/>").ok);
  DomElement* root = host::WrapElement(doc.Document().child("root"));
  list.WriteFileReferences(root, kSpriteFileKind, W("CircleShape").c_str());
  // With no parent element the call must simply return. The exact list of written nodes below also
  // shows that it added nothing to the document.
  list.WriteFileReferences(nullptr, kSpriteFileKind, nullptr);
  // The wrapper is held by the test and has to be released here. The nodes belong to the document,
  // so they can still be read afterwards.
  root->Release();
  std::vector<std::string> written;
  for (pugi::xml_node n : doc.Document().child("root").children()) {
    EXPECT_STREQ(n.name(), kFileReference);
    EXPECT_STREQ(n.attribute(kFileKind).value(), "sprite");
    EXPECT_STREQ(n.attribute(kFileOwner).value(), "CircleShape");
    written.emplace_back(n.attribute(kFilePath).value());
  }
  // Every entry, duplicates included, the folder before every form.
  EXPECT_EQ(written, (std::vector<std::string>{"D:\\media\\sub\\a.png", "D:\\media\\a.png", "D:\\media\\C:\\img\\a.png",
                                               "D:\\media\\a.png"}));
}

TEST_F(SpriteListTest, FileReferencesWithoutShapeWriteAnEmptyOwner) {
  SpriteList list(&host, SpriteList::Flavor::kSprite);
  list.AddImage(W("a.png").c_str(), nullptr);
  host::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<root/>").ok);
  DomElement* root = host::WrapElement(doc.Document().child("root"));
  list.WriteFileReferences(root, kSpriteFileKind, nullptr);
  root->Release();
  const pugi::xml_node ref = doc.Document().child("root").child(kFileReference);
  ASSERT_TRUE(ref);
  // Presence is tested separately because pugixml returns "" as the value of a missing attribute,
  // so the comparison below would pass even if no owner had been written.
  ASSERT_TRUE(ref.attribute(kFileOwner));
  EXPECT_STREQ(ref.attribute(kFileOwner).value(), "");
}

// Builds one rename record. The record starts zeroed and both copies are bounded by the buffer
// size, so overlong names cannot run past their fields.
FileNamePair Pair(const WideString& from, const WideString& to) {
  FileNamePair pair{};
  CopyText(pair.oldName, from.c_str(), kPathBufferSize);
  CopyText(pair.newName, to.c_str(), kPathBufferSize);
  return pair;
}

TEST_F(SpriteListTest, ReplaceFilesMatchesBareAndFolderQualifiedNames) {
  host.mediaFolder = W("D:\\media\\");
  host.AddImage("D:\\media\\c.png", 1, 1, 0xffffffffu);
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  list.AddImage(W("a.png").c_str(), W("second.png").c_str());
  list.AddImage(W("b.png").c_str(), nullptr);
  list.AddImage(W("D:\\media\\c.png").c_str(), nullptr);
  const int32_t loads = host.loadCount;
  const FileNamePair pairs[] = {
      Pair(W("D:\\media\\a.png"), W("x.png")),  // folder-qualified old name, bare entry
      Pair(W("x.png"), W("y.png")),             // renames the previous result again
      Pair(W("b.png"), W("E:\\b2.png")),        // bare old name
      Pair(W("c.png"), W("never.png")),         // entry has a folder: bare name does not match
      Pair(W("second.png"), W("never.png")),    // second paths are never renamed
  };
  // Records are applied in order, each one seeing the results of those before it. The entry a.png
  // matches the first record once the media folder is put before it, becomes x.png, and the second
  // record then turns it into y.png.
  list.ReplaceFiles(pairs, 5);
  // A null array is ignored even with a non-zero count.
  list.ReplaceFiles(nullptr, 5);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"y.png", "E:\\b2.png", "D:\\media\\c.png"}));
  EXPECT_EQ(Narrow(list.Entries()[0].secondImagePath.c_str()), "second.png");
  // Renaming changes only the stored text. The entry keeps the image it already had until
  // something reloads it.
  EXPECT_EQ(host.loadCount, loads);  // nothing reloaded
}

TEST_F(SpriteListTest, ReplaceFilesIsSafeWithOverlongPathsAndUnterminatedRecords) {
  const std::string longName(300, 'q');
  host.AddImage(longName, 1, 1, 0xffffffffu);
  SpriteList list(&host, SpriteList::Flavor::kParticle);
  ASSERT_EQ(list.AddImage(W(longName).c_str(), nullptr), 1);
  // An old name equal to the path's first 259 units names another file.
  FileNamePair cut{};
  for (int32_t i = 0; i < kPathBufferSize; ++i) cut.oldName[i] = 'q';  // no terminator at all
  CopyText(cut.newName, W("renamed.png").c_str(), kPathBufferSize);
  // The unterminated old name is read as 259 q's. Comparing it with a stored path also cut to 259
  // would match and rename the wrong file, so the full 300-character path has to be compared.
  list.ReplaceFiles(&cut, 1);
  EXPECT_EQ(list.Entries()[0].imagePath.size(), 300u);

  FileEntry slot;
  int32_t count = 0;
  list.ListFiles(&slot, &count);
  EXPECT_EQ(count, 1);
  // The stored path keeps its 300 characters; the cut happens on copying into the fixed-size
  // record, which leaves a terminated text of 259.
  EXPECT_EQ(WideLength(slot), 259u);

  // An unterminated new name is taken as its first 259 units.
  host.AddImage("a.png", 1, 1, 0xffffffffu);
  list.AddImage(W("a.png").c_str(), nullptr);
  FileNamePair full{};
  CopyText(full.oldName, W("a.png").c_str(), kPathBufferSize);
  for (int32_t i = 0; i < kPathBufferSize; ++i) full.newName[i] = 'n';
  list.ReplaceFiles(&full, 1);
  EXPECT_EQ(list.Entries()[1].imagePath, WideString(259, 'n'));
}

TEST_F(SpriteListTest, CloneLoadsItsOwnImagesAndPointsAtItsOwnAttachedImages) {
  uint8_t pixels[16] = {1, 2, 3, 4};
  auto source = std::make_unique<SpriteList>(&host, SpriteList::Flavor::kParticle);
  source->AddImage(W("a.png").c_str(), W("second.png").c_str());
  source->AddImage(W("b.png").c_str(), nullptr);
  source->AddImage(W("attached:4").c_str(), nullptr);
  source->AddResourceImage("SPARK", 7);
  source->Attach(4, pixels, 2, 2, 8);
  const int32_t loadsBefore = host.loadCount;

  auto clone = std::make_unique<SpriteList>(*source);
  // Three file images and the resource, loaded again; the attached entry is not.
  EXPECT_EQ(host.loadCount - loadsBefore, 4);
  ASSERT_EQ(clone->GetImageCount(), 4);
  // Index 2 is skipped because it is the attached entry, whose image is a slot of the clone and
  // whose pixels are shared on purpose. The others must be separate images with pixels of their
  // own.
  for (int32_t i : {0, 1, 3}) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_NE(clone->Entries()[k].image, source->Entries()[k].image);
    ASSERT_NE(clone->Entries()[k].image, nullptr);
    EXPECT_NE(clone->Entries()[k].image->GetBits(), nullptr);
  }
  EXPECT_NE(clone->Entries()[0].secondImage, source->Entries()[0].secondImage);
  // The clone's entry must be redirected to the clone's own slot. A plainly copied pointer would
  // still aim into the source and dangle once the source is destroyed below.
  EXPECT_EQ(clone->Entries()[2].image, &clone->AttachedImage(3));
  EXPECT_EQ(clone->Entries()[2].image->GetBits(), pixels);

  // The clone outlives its source and still draws the host's pixels.
  source.reset();
  EXPECT_EQ(clone->Entries()[2].image->GetBits(), pixels);
  // The source has given back its four images, so the four still out belong to the clone: a.png,
  // second.png, b.png and the resource.
  EXPECT_EQ(host.Outstanding(), 4);
  clone.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  // Four loads by the source and four by the clone are matched by eight releases, so no image was
  // returned twice or forgotten.
  EXPECT_EQ(host.releaseCount, host.loadCount);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, CloneKeepsEntriesWhoseImagesNoLongerLoad) {
  host.AddImage("gone.png", 1, 1, 0xffffffffu);
  SpriteList source(&host, SpriteList::Flavor::kSprite);
  source.AddImage(W("gone.png").c_str(), nullptr);
  // Registering the name again changes what later loads return but not the image the source
  // already holds. The clone's own load therefore gets a bitmap without pixels, where adding such
  // a file anew would be refused.
  host.AddImage("gone.png", Bitmap());  // the file now yields no pixels
  {
    SpriteList clone(source);
    ASSERT_EQ(clone.GetImageCount(), 1);
    EXPECT_EQ(clone.Entries()[0].ownsImage, 1);
    // Whatever came back is kept and given back with the clone.
    EXPECT_EQ(clone.Entries()[0].image->GetBits(), nullptr);
  }
  // The clone has returned its pixel-less image, and the one still out is the source's original.
  EXPECT_EQ(host.Outstanding(), 1);
  EXPECT_FALSE(host.badRelease);
}

TEST_F(SpriteListTest, ReloadOwnedImagesLeavesAttachedImagesAlone) {
  uint8_t pixels[4] = {};
  SpriteList list(&host, SpriteList::Flavor::kSprite);
  list.AddImage(W("a.png").c_str(), W("second.png").c_str());
  list.AddImage(W("attached:1").c_str(), nullptr);
  list.AddResourceImage("SPARK", 7);
  list.Attach(1, pixels, 1, 1, 4);
  const Bitmap* second = list.Entries()[0].secondImage;
  const int32_t loads = host.loadCount;
  list.ReloadOwnedImages();
  // The two loads are a.png and the resource. The attached entry has nothing to load, and second
  // images are left out, which the unchanged pointer below confirms.
  EXPECT_EQ(host.loadCount - loads, 2);
  EXPECT_EQ(host.releaseCount, 2);
  EXPECT_FALSE(host.badRelease);
  EXPECT_EQ(list.Entries()[1].image, &list.AttachedImage(0));
  EXPECT_EQ(list.Entries()[0].secondImage, second);
  ASSERT_NE(list.Entries()[2].image, nullptr);
  // A width of 5 shows that the resource was found again by its type and number, since its entry
  // has no path to load from.
  EXPECT_EQ(list.Entries()[2].image->GetWidth(), 5);
  // Each reloaded image replaced one that was released, so the total is as before: a.png,
  // second.png and the resource.
  EXPECT_EQ(host.Outstanding(), 3);
}

}  // namespace
}  // namespace motes
