/*
 * Tests a shape that takes its birth positions from the lit pixels of an image. The tests build a
 * host double that supplies images and random numbers and counts loads, releases and
 * notifications, then drive the shape through commands, properties, file lists and documents.
 * Setting a name makes the shape ask the host for an image, Update settles the position, and
 * GetBirthPosition draws pairs of random numbers until one lands on a lit pixel. The host's
 * counters run on within a test, so they are reset or remembered before a later step is measured.
 */
#include "shapes/mask_shape.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "model/bitmap.h"
#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

// The default mask rectangle after Update(0): centred on the default
// position, half the frame each way.
constexpr float kOriginX = 0.5f - kAnchorFactor * kAnchorFactor;
// Half the default size is taken off the default position. The tests scale draws by 0.5f as that
// size, so the corner lies at (0.25, 0.05) and a candidate is corner + draw * size.
constexpr float kOriginY = 0.3f - kAnchorFactor * kAnchorFactor;

// The index stays 0 for all mask births, so what differs from call to call is the random draws and
// the shape's state.
Point2 Birth(MaskShape& shape) {
  Point2 p;
  shape.GetBirthPosition(0, &p.x, &p.y);
  return p;
}

// width x height, all black except the listed pixels (written as BGRA).
Bitmap Image(int32_t width, int32_t height, std::vector<std::pair<int32_t, int32_t>> lit = {},
             uint32_t litValue = 0x000000FFu) {
  // Only the listed pixels are written below, so the black of the rest has to come from Create.
  Bitmap b;
  b.Create(width, height);
  // Copying four bytes makes no assumption about the alignment or type behind the pixel address.
  // On a little-endian machine the default 0x000000FF sets the first byte, blue, and leaves alpha
  // at 0.
  for (auto [x, y] : lit) std::memcpy(b.PixelAddress(x, y), &litValue, 4);
  return b;
}

// The command argument is a mutable pointer, hence the cast. The result is handed on because a
// stored name answers 1 even when no image was found for it.
int32_t SetName(MaskShape& shape, const char* name) { return shape.DoCommand(kSetFileName, const_cast<char*>(name)); }

// GetProperty takes a float pointer for text as well, so the buffer goes in through a cast. No
// length is passed: the buffer must have room for kPathBufferSize characters.
std::string NarrowName(MaskShape& shape) {
  char buffer[kPathBufferSize];
  EXPECT_TRUE(shape.GetProperty(kFileName, reinterpret_cast<float*>(buffer)));
  return buffer;
}

// The size counts WideChar units, not bytes; a buffer of kPathBufferSize bytes would be too small
// for the same name.
WideString WideName(MaskShape& shape) {
  WideChar buffer[kPathBufferSize];
  EXPECT_TRUE(shape.GetProperty(kFileNameWide, reinterpret_cast<float*>(buffer)));
  return buffer;
}

TEST(MaskShapeTest, NewMaskHasNoFileAndIsBornAtTheAnchorPoint) {
  RecordingHost host;
  auto shape = Make<MaskShape>(host);
  EXPECT_EQ(host.modifiedCount, 0);
  EXPECT_EQ(host.loadLog.size(), 0u);
  EXPECT_EQ(NarrowName(*shape), "");
  EXPECT_EQ(Get(*shape, kWidth), kAnchorFactor);
  shape->Update(0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Birth(*shape), Point2(kAnchorFactor, kAnchorFactor));
  // Without an image there is nothing to sample, so the three births draw no random number. They
  // land on the anchor point and not on the default position, whose y is 0.3.
  EXPECT_EQ(host.randomCount, 0);
}

// Checks rejection sampling in three stages: a scripted miss and hit, many seeded births, and a
// script in which every try misses.
TEST(MaskShapeTest, SamplingAcceptsOnlyLitPixelsAndGivesUpAfterTheTryLimit) {
  RecordingHost host;
  host.AddImage("corner.png", Image(2, 2, {{0, 0}}));
  auto shape = Make<MaskShape>(host);
  ASSERT_EQ(SetName(*shape, "corner.png"), 1);
  shape->Update(0);
  // Rejected (black pixel (1, 1)), then accepted in the lit quarter.
  host.ScriptRandom({0.75f, 0.75f, 0.25f, 0.125f});
  // The first pair (0.75, 0.75) maps to pixel (1, 1) of the 2 x 2 image, the second (0.25, 0.125)
  // to pixel (0, 0). The birth is therefore at (0.25 + 0.125, 0.05 + 0.0625), after four draws.
  const Point2 p = Birth(*shape);
  EXPECT_FLOAT_EQ(p.x, kOriginX + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(p.y, kOriginY + 0.125f * 0.5f);
  EXPECT_EQ(host.randomCount, 4);

  // The lit pixel covers the top left quarter, 0.25 wide and high. A birth that used up its tries
  // could fall outside it, so the loop depends on the fixed seed to give the same draws on each
  // run.
  host.Seed(8);
  for (int32_t i = 0; i < 100; ++i) {
    const Point2 q = Birth(*shape);
    EXPECT_GE(q.x, kOriginX);
    EXPECT_LT(q.x, kOriginX + 0.25f);
    EXPECT_GE(q.y, kOriginY);
    EXPECT_LT(q.y, kOriginY + 0.25f);
  }

  // Only pixel (1, 1) is scripted: every try fails and the last candidate
  // (the last pair of draws) is returned.
  std::vector<float> script(2 * kMaxMaskTries, 0.9f);
  // The last pair (0.6, 0.7) still hits black pixel (1, 1), but differs from the 0.9 pairs before
  // it. That tells the last candidate apart from the first one or from a fallback to the anchor
  // point.
  script[script.size() - 2] = 0.6f;
  script[script.size() - 1] = 0.7f;
  host.ScriptRandom(script);
  // The earlier births have already drawn from this host, so the count restarts to measure a
  // single birth.
  host.randomCount = 0;
  const Point2 last = Birth(*shape);
  EXPECT_EQ(host.randomCount, 2 * kMaxMaskTries);
  EXPECT_FLOAT_EQ(last.x, kOriginX + 0.6f * 0.5f);
  EXPECT_FLOAT_EQ(last.y, kOriginY + 0.7f * 0.5f);
}

// Walks the edges of the pixel test. The number of draws tells the outcome: 2 means the first
// candidate was taken, 2 * kMaxMaskTries means it was refused each time.
TEST(MaskShapeTest, PixelTestAndImageSizesNeverLeaveTheImage) {
  // Each case: an image, one candidate (r1, r2) and whether it is accepted
  // at once (otherwise all tries run).
  struct Case {
    const char* label;
    Bitmap image;
    float r1, r2;
    bool accepted;
  };
  std::vector<Case> cases;
  // Only colour decides whether a pixel is lit; full alpha over black is refused. The next three
  // cases set a single colour channel to 1, so the smallest non-zero value is enough.
  cases.push_back({"alpha only is black", Image(1, 1, {{0, 0}}, 0xFF000000u), 0.5f, 0.5f, false});
  cases.push_back({"blue counts", Image(1, 1, {{0, 0}}, 0x00000001u), 0.5f, 0.5f, true});
  cases.push_back({"green counts", Image(1, 1, {{0, 0}}, 0x00000100u), 0.0f, 0.0f, true});
  cases.push_back({"red counts", Image(1, 1, {{0, 0}}, 0x00010000u), 0.99f, 0.99f, true});
  // An image without pixels is still held as an image. It goes through all the tries and does not
  // fall back to the anchor point.
  cases.push_back({"empty image has nothing lit", Bitmap(), 0.5f, 0.5f, false});
  // The last pixel has to be reachable in both directions: 0.999 * 3 = 2.997 gives column 2 and
  // 0.999 * 5 = 4.995 gives row 4. Sides of different length also expose swapped axes.
  cases.push_back({"last column and row", Image(3, 5, {{2, 4}}), 0.999f, 0.999f, true});
  // A draw of exactly 1 gives column 1 of a one-pixel image, which must be refused before the
  // pixel is read.
  cases.push_back({"r = 1 is outside", Image(1, 1, {{0, 0}}), 1.0f, 0.5f, false});
  // 0.9 * 7 = 6.3 gives column 6, the only lit one, in a single row.
  cases.push_back({"wide strip", Image(7, 1, {{6, 0}}), 0.9f, 0.0f, true});
  for (Case& c : cases) {
    RecordingHost host;
    host.AddImage("m", c.image);
    auto shape = Make<MaskShape>(host);
    SetName(*shape, "m");
    // Makes sure the case reaches the sampling path, as a null image would give the anchor point
    // with no draws at all.
    ASSERT_NE(shape->Image(), nullptr) << c.label;
    shape->Update(0);
    // Even places hold r1 and odd places r2, so each try sees the same pair. A refused case then
    // ends on the same position as an accepted one, and the x check below serves both.
    std::vector<float> script(2 * kMaxMaskTries, c.r1);
    for (std::size_t i = 1; i < script.size(); i += 2) script[i] = c.r2;
    host.ScriptRandom(script);
    const Point2 p = Birth(*shape);
    EXPECT_EQ(host.randomCount, c.accepted ? 2 : 2 * kMaxMaskTries) << c.label;
    EXPECT_FLOAT_EQ(p.x, kOriginX + c.r1 * 0.5f) << c.label;
  }
}

// All pixels are lit, so only the size can make a candidate fail. Width 0 and NaN have no usable
// place within the image, and the tries must run out without a pixel being read from a bad index.
TEST(MaskShapeTest, ZeroOrNanSizeFailsEveryTry) {
  RecordingHost host;
  host.AddImage("lit", 2, 2, 0xFFFFFFFFu);
  auto shape = Make<MaskShape>(host);
  SetName(*shape, "lit");
  shape->Update(0);
  for (float width : {0.0f, std::nanf("")}) {
    Set(*shape, kWidth, width);
    host.randomCount = 0;
    Birth(*shape);
    EXPECT_EQ(host.randomCount, 2 * kMaxMaskTries);
  }
}

// Follows one shape through a first name, the same name, another name and a missing one. Loads and
// notifications are counted apart, because an accepted command notifies even when it loads
// nothing.
TEST(MaskShapeTest, FileNameCommandsLoadOnlyForANewName) {
  RecordingHost host;
  host.AddImage("a.png", 1, 1, 0xFFFFFFFFu);
  host.AddImage("b.png", 1, 1, 0xFFFFFFFFu);
  auto shape = Make<MaskShape>(host);
  EXPECT_EQ(SetName(*shape, "a.png"), 1);
  EXPECT_EQ(host.loadCount, 1);
  EXPECT_EQ(host.modifiedCount, 1);
  // Kept for the pointer comparison below, which shows that the same image stays in use and was
  // not loaded anew.
  const Bitmap* first = shape->Image();
  ASSERT_NE(first, nullptr);

  EXPECT_EQ(SetName(*shape, "a.png"), 1);  // same name: notified, nothing reloaded
  EXPECT_EQ(host.modifiedCount, 2);
  EXPECT_EQ(host.loadLog.size(), 1u);
  EXPECT_EQ(host.releaseCount, 0);
  EXPECT_EQ(shape->Image(), first);

  EXPECT_EQ(SetName(*shape, "b.png"), 1);
  EXPECT_EQ(host.releaseCount, 1);
  // The image of a.png went back to the host and only that of b.png is held, so changing names
  // does not pile up images.
  EXPECT_EQ(host.Outstanding(), 1);

  EXPECT_EQ(SetName(*shape, "missing.png"), 1);  // stored, no image, anchor births
  EXPECT_EQ(NarrowName(*shape), "missing.png");
  EXPECT_EQ(shape->Image(), nullptr);
  EXPECT_EQ(host.Outstanding(), 0);
  // The anchor birth needs no Update: none has been called on this shape.
  EXPECT_EQ(Birth(*shape), Point2(kAnchorFactor, kAnchorFactor));

  // Refused commands, a null name or an unmatched key, must leave the count where it is.
  const int32_t notified = host.modifiedCount;
  EXPECT_EQ(shape->DoCommand(kSetFileName, nullptr), 0);
  EXPECT_EQ(shape->DoCommand("setFilename", const_cast<char*>("x")), 0);
  EXPECT_EQ(host.modifiedCount, notified);
  EXPECT_FALSE(host.badRelease);
}

// Checks ownership when the host throws in the middle of a name change. The old image is returned
// before the new one is requested, so the shape may no longer hold its pointer when the load
// fails.
TEST(MaskShapeTest, ALoadThatThrowsKeepsNoImageAlreadyGivenBack) {
  ThrowingHost host;
  host.AddImage("a.png", 1, 1, 0xFFFFFFFFu);
  host.AddImage("b.png", 1, 1, 0xFFFFFFFFu);
  // As the factory builds it: what the shape throws ends at its boundary.
  ShapePtr shape = MakeShape(host, kMaskShapeName);
  ASSERT_EQ(shape->DoCommand(kSetFileName, const_cast<char*>("a.png")), 1);
  ASSERT_EQ(host.Outstanding(), 1);

  host.throwOnLoad = true;
  EXPECT_EQ(shape->DoCommand(kSetFileName, const_cast<char*>("b.png")), 0);
  // Neither image is held: a.png was given back and b.png never arrived. A pointer kept to a.png
  // would be released a second time when the shape is destroyed, which badRelease would report at
  // the end.
  EXPECT_EQ(host.Outstanding(), 0);
  // A clone whose own load throws is not made, and nothing of it is left.
  EXPECT_EQ(shape->Clone(), nullptr);
  host.throwOnLoad = false;

  // Without an image the shape is born at the anchor point.
  Point2 p;
  shape->Update(0);
  shape->GetBirthPosition(0, &p.x, &p.y);
  EXPECT_EQ(p, Point2(kAnchorFactor, kAnchorFactor));
  // Destroyed here so that the final counts include whatever the destructor releases.
  shape.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);
}

TEST(MaskShapeTest, WideNamesTravelThroughTheAnsiCodePage) {
  RecordingHost host;
  auto shape = Make<MaskShape>(host);
  const WideString wide = u"caf\u00e9 \u20ac.png";  // both in Windows-1252
  ASSERT_EQ(shape->DoCommand(kSetFileNameWide, const_cast<WideChar*>(wide.c_str())), 1);
  // The narrow name has one byte per character: e with acute becomes 0xE9 and the euro sign 0x80.
  // Since the wide command stores this narrow form, only characters of the code page survive the
  // way back.
  EXPECT_EQ(NarrowName(*shape), "caf\xe9 \x80.png");
  EXPECT_EQ(WideName(*shape), wide);
  EXPECT_EQ(host.loadLog.back(), "caf\xe9 \x80.png");
}

// A name may have 259 characters, as the 260th place in each fixed buffer is for the terminator.
// The limit is checked where names come in, by both commands, and where they go out, by
// properties, lists and relinking.
TEST(MaskShapeTest, OverlongNamesAreCutToTheBufferAndNeverOverrun) {
  RecordingHost host;
  auto shape = Make<MaskShape>(host);
  const std::string longName(400, 'n');
  SetName(*shape, longName.c_str());
  // The cut happens on storing, so 141 of the 400 characters are gone before any getter runs.
  EXPECT_EQ(shape->FileName(), std::string(259, 'n'));
  // The buffers are exactly 260 characters on the heap, so that the
  // sanitizer run catches any write past them.
  auto narrow = std::make_unique<char[]>(kPathBufferSize);
  EXPECT_TRUE(shape->GetProperty(kFileName, reinterpret_cast<float*>(narrow.get())));
  EXPECT_EQ(std::strlen(narrow.get()), 259u);
  auto wide = std::make_unique<WideChar[]>(kPathBufferSize);
  EXPECT_TRUE(shape->GetProperty(kFileNameWide, reinterpret_cast<float*>(wide.get())));
  EXPECT_EQ(WideString(wide.get()).size(), 259u);

  const WideString longWide(300, u'w');
  shape->DoCommand(kSetFileNameWide, const_cast<WideChar*>(longWide.c_str()));
  EXPECT_EQ(shape->FileName(), std::string(259, 'w'));

  // Full paths longer than an entry are cut at 259.
  host.mediaFolder = u"C:\\media\\";
  auto entries = std::make_unique<FileEntry[]>(1);
  int32_t count = 0;
  shape->ListFullPaths(entries.get(), &count);
  EXPECT_EQ(count, 1);
  // The folder takes 9 units, which leaves room for 250 of the name's 259 characters.
  EXPECT_EQ(WideString(entries[0]).size(), 259u);
  EXPECT_EQ(WideString(entries[0]).substr(0, 9), host.mediaFolder);

  // A relinking pair without terminators is read within its 260 units.
  auto pairs = std::make_unique<FileNamePair[]>(1);
  std::fill(std::begin(pairs[0].oldName), std::end(pairs[0].oldName), u'w');
  std::fill(std::begin(pairs[0].newName), std::end(pairs[0].newName), u'z');
  SetName(*shape, std::string(259, 'w').c_str());
  // A match is possible only if the unterminated old name is read as 259 units, as long as the
  // stored name. The new name is cut to the same length.
  shape->ReplaceFiles(pairs.get(), 1);
  EXPECT_EQ(shape->FileName(), std::string(259, 'z'));
}

// The count is both input and output: it enters as the next free index and leaves advanced by the
// files listed. Callers can count with a null array, allocate, then fill, and chain several shapes
// on one array.
TEST(MaskShapeTest, ListFilesCountsThenFills) {
  RecordingHost host;
  auto shape = Make<MaskShape>(host);
  int32_t count = 3;
  shape->ListFiles(nullptr, &count);
  EXPECT_EQ(count, 3);  // no name, nothing listed
  shape->ListFiles(nullptr, nullptr);

  SetName(*shape, "sub\\mask.png");
  count = 3;
  shape->ListFiles(nullptr, &count);
  EXPECT_EQ(count, 4);
  FileEntry entries[5] = {};
  count = 3;
  shape->ListFiles(entries, &count);
  EXPECT_EQ(count, 4);
  // Entering with 3, the name goes to entries[3] and the count becomes 4. The zero in entries[4]
  // shows that nothing was written past it.
  EXPECT_EQ(WideString(entries[3]), u"sub\\mask.png");
  EXPECT_EQ(entries[4][0], 0);
  // A negative next-free index addresses no entry.
  count = -1;
  shape->ListFiles(entries, &count);
  EXPECT_EQ(count, -1);
}

// Only a bare name gets the media folder in front. A backslash, a slash or a colon anywhere in the
// name marks it as a path of its own, so even the relative sub\mask.png is left as it is.
TEST(MaskShapeTest, FullPathsResolveBareNamesAgainstTheMediaFolder) {
  struct Case {
    const char* name;
    const char16_t* full;
  };
  const Case cases[] = {
      {"mask.png", u"D:\\media\\mask.png"}, {"sub\\mask.png", u"sub\\mask.png"},
      {"C:mask.png", u"C:mask.png"},        {"\\\\server\\share\\mask.png", u"\\\\server\\share\\mask.png"},
      {"/abs/mask.png", u"/abs/mask.png"},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.mediaFolder = u"D:\\media\\";
    auto shape = Make<MaskShape>(host);
    SetName(*shape, c.name);
    FileEntry entries[2] = {};
    int32_t count = 1;
    shape->ListFullPaths(entries, &count);
    EXPECT_EQ(count, 2) << c.name;
    EXPECT_EQ(WideString(entries[1]), WideString(c.full)) << c.name;
    // With a null array the full-path list counts just as the plain list does.
    count = 0;
    shape->ListFullPaths(nullptr, &count);
    EXPECT_EQ(count, 1);
  }
}

// Zeroed first and then filled with the array size as limit, so both texts are terminated inside
// their arrays.
FileNamePair Pair(const char16_t* oldName, const char16_t* newName) {
  FileNamePair pair{};
  CopyText(pair.oldName, oldName, kPathBufferSize);
  CopyText(pair.newName, newName, kPathBufferSize);
  return pair;
}

// Relinking changes the stored name alone. The image in use stays, and the host is neither asked
// for another nor notified.
TEST(MaskShapeTest, ReplaceFilesRenamesWithoutReloadingOrNotifying) {
  RecordingHost host;
  host.mediaFolder = u"D:\\media\\";
  host.AddImage("mask.png", 1, 1, 0xFFFFFFFFu);
  host.AddImage("E:\\new\\mask.png", 1, 1, 0xFFFFFFFFu);
  auto shape = Make<MaskShape>(host);
  SetName(*shape, "mask.png");
  const Bitmap* held = shape->Image();
  const int32_t notified = host.modifiedCount;

  const FileNamePair pairs[] = {
      Pair(u"D:\\media\\other.png", u"X:\\no.png"),        // no match
      Pair(u"D:\\media\\mask.png", u"E:\\new\\mask.png"),  // the full path matches
      Pair(u"E:\\new\\mask.png", u"E:\\newer\\mask.png"),  // matches what the pair before set
  };
  // With a count of 2 the third pair is out of reach. The first does not match, and the second
  // equals the folder plus mask.png.
  shape->ReplaceFiles(pairs, 2);
  EXPECT_EQ(shape->FileName(), "E:\\new\\mask.png");
  EXPECT_EQ(shape->Image(), held);
  EXPECT_EQ(host.modifiedCount, notified);
  EXPECT_EQ(host.loadLog.size(), 1u);

  // A clone loads the image of the new name; the source keeps the old one,
  // and setting the same name again does not reload either.
  Owned<MaskShape> copy(static_cast<MaskShape*>(shape->Clone()));
  EXPECT_EQ(host.loadLog.back(), "E:\\new\\mask.png");
  EXPECT_NE(copy->Image(), nullptr);
  // The new name is compared with the stored one, not with the file the image came from, so the
  // older image remains in use.
  SetName(*shape, "E:\\new\\mask.png");
  EXPECT_EQ(shape->Image(), held);

  // The stored name is already E:\new\mask.png, so the first two pairs pass it by and the third
  // renames it.
  shape->ReplaceFiles(pairs, 3);
  EXPECT_EQ(shape->FileName(), "E:\\newer\\mask.png");
  shape->ReplaceFiles(nullptr, 3);
  shape->ReplaceFiles(pairs, -2);
  EXPECT_EQ(shape->FileName(), "E:\\newer\\mask.png");

  // The bare name itself matches too.
  SetName(*shape, "mask.png");
  const FileNamePair bare = Pair(u"mask.png", u"renamed.png");
  shape->ReplaceFiles(&bare, 1);
  EXPECT_EQ(shape->FileName(), "renamed.png");
}

// Unlike the full-path list, the reference puts the media folder before the name in every case
// here, even before an absolute path.
TEST(MaskShapeTest, FileReferenceNamesPathKindAndOwner) {
  struct Case {
    const char* name;
    const char* path;
  };
  for (const Case& c : {Case{"mask.png", "D:\\media\\mask.png"}, Case{"", "D:\\media\\"},
                        Case{"E:\\abs.png", "D:\\media\\E:\\abs.png"}}) {
    RecordingHost host;
    host.mediaFolder = u"D:\\media\\";
    auto shape = Make<MaskShape>(host);
    SetName(*shape, c.name);
    ShapeDocument doc;
    EXPECT_TRUE(doc.WriteFileReferences(*shape));
    const pugi::xml_node ref = doc.Node().child(kFileReference);
    ASSERT_TRUE(ref) << c.name;
    // Attributes are reached by position and not by name, so their order in the written document
    // is part of what is checked.
    const pugi::xml_attribute first = ref.first_attribute();
    EXPECT_STREQ(first.name(), kFilePath);
    EXPECT_STREQ(first.value(), c.path);
    EXPECT_STREQ(first.next_attribute().name(), kFileKind);
    EXPECT_STREQ(first.next_attribute().value(), kMaskFileKind);
    EXPECT_STREQ(first.next_attribute().next_attribute().name(), kFileOwner);
    EXPECT_STREQ(first.next_attribute().next_attribute().value(), kMaskShapeName);
  }
}

// Loads into a shape on a second host, which must fetch the image by the saved name because the
// document brings the name and not the pixels.
TEST(MaskShapeTest, SaveThenLoadRestoresSizeNameImageTrackAndBirths) {
  RecordingHost host;
  host.timeBase = 25;
  Bitmap pattern = Image(4, 3, {{0, 0}, {3, 1}, {1, 2}});
  host.AddImage("pattern.png", pattern);
  auto source = Make<MaskShape>(host);
  Set(*source, kWidth, 0.4f);
  Set(*source, kHeight, 0.2f);
  SetName(*source, "pattern.png");
  const auto k0 = PointKeyValue(0.0f, 0.0f), k1 = PointKeyValue(-0.1f, 0.2f);
  source->InsertKey(kPositionTrack, 0.0f, k0.data());
  source->InsertKey(kPositionTrack, 1.0f, k1.data());
  ShapeDocument doc;
  doc.Save(*source);

  RecordingHost loadHost;
  loadHost.timeBase = 25;
  loadHost.AddImage("pattern.png", pattern);
  auto loaded = Make<MaskShape>(loadHost);
  doc.Load(*loaded);
  EXPECT_EQ(loadHost.modifiedCount, 1);  // the name command; the size is read directly
  EXPECT_EQ(Get(*loaded, kWidth), 0.4f);
  EXPECT_EQ(Get(*loaded, kHeight), 0.2f);
  EXPECT_EQ(NarrowName(*loaded), "pattern.png");
  EXPECT_NE(loaded->Image(), nullptr);
  EXPECT_EQ(loaded->GetKeyCount(kPositionTrack), 2);
  // Each birth may take a different number of tries. One pixel or size that differs would shift
  // all later draws, so equal runs from equal seeds compare the whole state.
  host.Seed(4);
  loadHost.Seed(4);
  EXPECT_EQ(BirthRun(*source, 30, 4), BirthRun(*loaded, 30, 4));

  // An element without a name keeps the name: notified, nothing reloaded.
  doc.Parse("<object><shapeElement width='0.3'/></object>");
  doc.Load(*loaded);
  EXPECT_EQ(loadHost.modifiedCount, 2);
  EXPECT_EQ(loadHost.loadLog.size(), 1u);
  // The given width is taken while the missing height keeps its earlier 0.2.
  EXPECT_EQ(Get(*loaded, kWidth), 0.3f);
  EXPECT_EQ(Get(*loaded, kHeight), 0.2f);

  // No element: nothing but the track.
  doc.Parse(
      "<object><positionTrack><key t='0' x='0' y='0' tx='0' ty='0' ax='0' ay='0'/>"
      "</positionTrack></object>");
  doc.Load(*loaded);
  EXPECT_EQ(loadHost.modifiedCount, 2);
  EXPECT_EQ(loaded->GetKeyCount(kPositionTrack), 1);
  EXPECT_EQ(NarrowName(*loaded), "pattern.png");
}

// Two shapes with one name hold two images. If they shared a pointer, destroying both would
// release it twice.
TEST(MaskShapeTest, CloneLoadsItsOwnImageAndEachGivesBackOnlyItsOwn) {
  RecordingHost host;
  host.AddImage("m.png", 2, 2, 0x00FFFFFFu);
  auto source = Make<MaskShape>(host);
  SetName(*source, "m.png");
  Owned<MaskShape> copy(static_cast<MaskShape*>(source->Clone()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->Image(), nullptr);
  EXPECT_NE(copy->Image(), source->Image());
  EXPECT_EQ(copy->FileName(), "m.png");
  EXPECT_EQ(host.Outstanding(), 2);
  copy.reset();
  // Destroying the copy returns one image only; the source still has its own.
  EXPECT_EQ(host.Outstanding(), 1);
  EXPECT_NE(source->Image(), nullptr);
  source.reset();
  EXPECT_EQ(host.Outstanding(), 0);
  EXPECT_FALSE(host.badRelease);

  // Also an empty name is asked for.
  auto plain = Make<MaskShape>(host);
  Owned<MaskShape> plainCopy(static_cast<MaskShape*>(plain->Clone()));
  EXPECT_EQ(host.loadLog.back(), "");
  EXPECT_EQ(plainCopy->Image(), nullptr);
}

}  // namespace
}  // namespace motes::testing
