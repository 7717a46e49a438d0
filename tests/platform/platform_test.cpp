/*
 * Tests the platform layer: text conversion between Windows-1252, UTF-16 and UTF-8, bounded
 * copying, path splitting, wildcard file search and the replaceable message box. Sizes given to
 * the buffer functions count the terminator, while the lengths they return do not. The file search
 * runs against real files in a temporary folder that its fixture creates and removes.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace motes {
namespace {

// Windows-1252 0x80..0x9F as the code page defines them; 0 for the five
// bytes it leaves undefined.
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside the table, and the five undefined ones, map to the code point of the same value:
// 0x80 gives 0x20AC, but 0x81 gives 0x0081 and 0xE9 gives 0x00E9.
char16_t ExpectedWide(int byte) {
  if (byte >= 0x80 && byte <= 0x9F && kCp1252[byte - 0x80] != 0) return kCp1252[byte - 0x80];
  return static_cast<char16_t>(byte);
}

TEST(TextConversionTest, EveryCodePageByteRoundTrips) {
  int undefined = 0;
  for (int byte = 1; byte < 256; ++byte) {
    const char narrow[2] = {static_cast<char>(byte), 0};
    WideChar wide[2] = {0, 0};
    ASSERT_EQ(AnsiToWide(narrow, wide, 2), 1);
    EXPECT_EQ(wide[0], ExpectedWide(byte)) << byte;
    char back[2] = {0, 0};
    ASSERT_EQ(WideToAnsi(wide, back, 2), 1);
    // The cast is needed where char is signed: byte 0x80 would otherwise compare as -128.
    EXPECT_EQ(static_cast<unsigned char>(back[0]), byte);
    // In this range a byte that maps to its own value is an undefined one, so the final count must
    // be five.
    if (wide[0] == byte && byte >= 0x80 && byte <= 0x9F) ++undefined;
  }
  EXPECT_EQ(undefined, 5);
  // The string forms agree with the buffer forms.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const WideString wide = AnsiToWide(all);
  ASSERT_EQ(wide.size(), 255u);
  // The text starts at byte 1, so each byte sits one place before its value.
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(WideToAnsi(wide), all);
}

TEST(TextConversionTest, UnmappableWideTextBecomesQuestionMarks) {
  // Seven units before the terminator. Only the letter and the en dash 0x2013 exist in the code
  // page, the latter as byte 0x96.
  const WideChar text[] = {u'A', 0x0100, 0x4E2D, 0xD83D, 0xDE00, 0x2013, 0xFFFD, 0};
  char narrow[16];
  EXPECT_EQ(WideToAnsi(text, narrow, 16), 7);
  // A surrogate pair is two units, so two marks.
  EXPECT_STREQ(narrow, "A????\x96?");
  EXPECT_EQ(WideToAnsi(WideString(text)), "A????\x96?");
}

TEST(TextConversionTest, BufferFormsCutAndTerminate) {
  // Longer than the path buffer, so the copy must stop at 259 characters and put the terminator in
  // the last place.
  const std::string longText(400, 'x');
  WideChar wide[kPathBufferSize];
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(AnsiToWide(longText.c_str(), wide, kPathBufferSize), 259);
  EXPECT_EQ(wide[259], 0);
  char narrow[kPathBufferSize];
  EXPECT_EQ(WideToAnsi(wide, narrow, 5), 4);
  EXPECT_STREQ(narrow, "xxxx");
  // Null sources give empty texts; null targets and sizes below 1 write
  // nothing.
  EXPECT_EQ(AnsiToWide(nullptr, wide, 4), 0);
  EXPECT_EQ(wide[0], 0);
  narrow[0] = 'k';
  // Size 0 has no room even for a terminator, so the target must stay as it is.
  EXPECT_EQ(WideToAnsi(u"abc", narrow, 0), 0);
  EXPECT_EQ(narrow[0], 'k');
  EXPECT_EQ(WideToAnsi(u"abc", nullptr, 4), 0);
  EXPECT_EQ(AnsiToWide("abc", nullptr, 4), 0);
}

TEST(TextConversionTest, CopyTextCutsAtSizeMinusOne) {
  char target[8];
  std::fill(std::begin(target), std::end(target), '#');
  // Size 5 means four characters and a terminator in target[4]; target[5] must keep its marker.
  CopyText(target, "abcdefghij", 5);
  EXPECT_STREQ(target, "abcd");
  EXPECT_EQ(target[5], '#');
  CopyText(target, "ab", 5);
  EXPECT_STREQ(target, "ab");
  CopyText(target, nullptr, 5);
  EXPECT_STREQ(target, "");
  target[0] = 'k';
  CopyText(target, "abc", 0);
  EXPECT_EQ(target[0], 'k');
  CopyText(static_cast<char*>(nullptr), "abc", 4);

  // Eight units more than the size passed on, so a write past the end lands in the marked part.
  WideChar wide[kPathBufferSize + 8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  const WideString longText(300, u'w');
  CopyText(wide, longText.c_str(), kPathBufferSize);
  EXPECT_EQ(WideLength(wide), 259u);
  EXPECT_EQ(wide[kPathBufferSize], u'#');
  // Size 1 holds the terminator alone, so the text comes out empty.
  CopyText(wide, u"x", 1);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(WideLength(nullptr), 0u);
}

TEST(TextConversionTest, Utf8RoundTripsAndRepairsBadInput) {
  // Covers the UTF-8 lengths from one to four bytes; the last is a surrogate pair on the wide
  // side.
  const WideString text = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(u"\u00E9"), "\xC3\xA9");
  // Lone surrogates, overlong forms, truncated sequences and stray bytes
  // become U+FFFD.
  const WideChar lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(Utf8ToWide(WideToUtf8(lone)), u"a\uFFFDb\uFFFD");
  // An overlong or cut-off sequence gives one mark for each byte, here two.
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");
  // A complete sequence with a forbidden value gives a single mark for the whole: these three
  // bytes would decode to the surrogate U+D800, the four in the next check to U+110000, just past
  // the last code point.
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xF4\x90\x80\x80"), u"\uFFFD");
  // A stray byte uses up only itself, so the letter after it survives.
  EXPECT_EQ(Utf8ToWide("\x80x"), u"\uFFFDx");
}

TEST(SplitPathTest, FollowsTheWindowsRuntimeRules) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* directory;
    const char16_t* name;
    const char16_t* extension;
  };
  // A drive is any one character followed by a colon, so "1:x" has one and "ab:c.txt" has none.
  // The directory runs through the last separator of either kind. The extension starts at the last
  // dot after that, so "dir.d\\spark" has none and ".hidden" is all extension.
  const Case cases[] = {
      {u"C:\\images\\spark.png", u"C:", u"\\images\\", u"spark", u".png"},
      {u"c:spark.png", u"c:", u"", u"spark", u".png"},
      {u"C:\\", u"C:", u"\\", u"", u""},
      {u"\\images\\spark.png", u"", u"\\images\\", u"spark", u".png"},
      {u"images\\sub\\spark.png", u"", u"images\\sub\\", u"spark", u".png"},
      {u"spark.png", u"", u"", u"spark", u".png"},
      {u"spark", u"", u"", u"spark", u""},
      {u"spark.", u"", u"", u"spark", u"."},
      {u"archive.tar.gz", u"", u"", u"archive.tar", u".gz"},
      {u".hidden", u"", u"", u"", u".hidden"},
      {u"dir.d\\spark", u"", u"dir.d\\", u"spark", u""},
      {u"images/sub/spark.png", u"", u"images/sub/", u"spark", u".png"},
      {u"C:/mixed\\seps/spark.png", u"C:", u"/mixed\\seps/", u"spark", u".png"},
      {u"\\\\server\\share\\dir\\spark.png", u"", u"\\\\server\\share\\dir\\", u"spark", u".png"},
      {u"\\\\server\\share", u"", u"\\\\server\\", u"share", u""},
      {u"dir\\", u"", u"dir\\", u"", u""},
      {u"", u"", u"", u"", u""},
      {u"C:", u"C:", u"", u"", u""},
      {u"1:x", u"1:", u"", u"x", u""},
      {u"ab:c.txt", u"", u"", u"ab:c", u".txt"},
  };
  for (const Case& c : cases) {
    const PathParts p = SplitPath(c.path);
    const std::string shown = WideToUtf8(c.path);
    EXPECT_EQ(p.drive, c.drive) << shown;
    EXPECT_EQ(p.directory, c.directory) << shown;
    EXPECT_EQ(p.name, c.name) << shown;
    EXPECT_EQ(p.extension, c.extension) << shown;
    // The four parts put together give the path back.
    EXPECT_EQ(p.drive + p.directory + p.name + p.extension, c.path) << shown;
  }
}

// A scratch folder with a few files, removed afterwards.
class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name in place of the X characters.
    char pattern[] = "/tmp/motes-findfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The names differ from one another in case, brackets, digits and non-ASCII letters, so that
    // each pattern below separates some of them.
    for (const char* name : {"spark_002.png", "spark_001.png", "spark_010.png", "spark_1.PNG", "spark_x.jpg",
                             "smoke_001.png", "sp[ark]_1.png", "\xC3\xA9t\xC3\xA9_1.png"}) {
      // The temporary stream closes at the end of the statement, so the file is complete before
      // any search.
      std::ofstream(folder_ + "/" + name) << "x";
      created_.push_back(folder_ + "/" + name);
    }
    // A folder whose name fits "spark_*.png", to show that only regular files are returned.
    ASSERT_EQ(mkdir((folder_ + "/spark_dir.png").c_str(), 0700), 0);
  }
  void TearDown() override {
    // The files and the inner folder go first, because rmdir removes only an empty folder.
    for (const std::string& f : created_) unlink(f.c_str());
    rmdir((folder_ + "/spark_dir.png").c_str());
    rmdir(folder_.c_str());
  }
  std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> names;
    for (const WideString& w : FindFiles(Utf8ToWide(pattern))) names.push_back(WideToUtf8(w));
    return names;
  }

  std::string folder_;
  std::vector<std::string> created_;
};

TEST_F(FindFilesTest, MatchesWildcardsInTheLastComponent) {
  using Names = std::vector<std::string>;
  // Regular files only, names without the folder, in character order.
  EXPECT_EQ(Find(folder_ + "/spark_*.png"), (Names{"spark_001.png", "spark_002.png", "spark_010.png"}));
  EXPECT_EQ(Find(folder_ + "/spark_00?.png"), (Names{"spark_001.png", "spark_002.png"}));
  // Matching is case-sensitive, but "*" accepts the capital extension. In the order expected, '['
  // comes before 'a', and the accented name is last.
  EXPECT_EQ(Find(folder_ + "/*_1.*"), (Names{"sp[ark]_1.png", "spark_1.PNG", "\xC3\xA9t\xC3\xA9_1.png"}));
  // Brackets are plain characters, as on Windows.
  EXPECT_EQ(Find(folder_ + "/sp[ark]*"), (Names{"sp[ark]_1.png"}));
  EXPECT_EQ(Find(folder_ + "/\xC3\xA9t\xC3\xA9_*.png"), (Names{"\xC3\xA9t\xC3\xA9_1.png"}));
  // '?' is one character, whatever its UTF-8 length.
  EXPECT_EQ(Find(folder_ + "/?t?_1.png"), (Names{"\xC3\xA9t\xC3\xA9_1.png"}));
  // Would match if '?' stood for one byte, since each accented letter takes two in UTF-8.
  EXPECT_TRUE(Find(folder_ + "/??t??_1.png").empty());
  // Backslashes separate folders too.
  EXPECT_EQ(Find(folder_ + "\\smoke*"), (Names{"smoke_001.png"}));
  EXPECT_EQ(Find(folder_ + "/spark_001.png"), (Names{"spark_001.png"}));
  EXPECT_TRUE(Find(folder_ + "/nothing*").empty());
  EXPECT_TRUE(Find(folder_ + "/missing/spark*").empty());
  // An empty last component matches nothing; it does not mean the whole folder.
  EXPECT_TRUE(Find(folder_ + "/").empty());
  // The eight files, without the inner folder.
  EXPECT_EQ(Find(folder_ + "/*").size(), 8u);
}

TEST_F(FindFilesTest, APatternWithoutFolderSearchesTheCurrentFolder) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  const std::vector<std::string> names = Find("smoke_*.png");
  // The current folder belongs to the whole process, so it is put back before the result is
  // compared; later tests would otherwise run in a folder that TearDown deletes.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"smoke_001.png"}));
}

TEST(MessageBoxTest, GoesToTheInstalledHandler) {
  // Static, so that the lambda can use it without a capture and still convert to a plain function
  // pointer.
  static std::string seen;
  SetMessageBoxHandler([](const char* text, const char* caption) { seen = std::string(caption) + "|" + text; });
  ShowMessageBox("cannot load", "motes");
  EXPECT_EQ(seen, "motes|cannot load");
  // The handler builds a std::string from its caption, so null arguments must reach it as empty
  // texts, which leaves only the bar.
  ShowMessageBox(nullptr, nullptr);
  EXPECT_EQ(seen, "|");
  // Null removes the handler; seen staying empty below shows that it is no longer called.
  SetMessageBoxHandler(nullptr);
  seen.clear();
  ShowMessageBox("to stderr", "motes");
  EXPECT_EQ(seen, "");
}

}  // namespace
}  // namespace motes
