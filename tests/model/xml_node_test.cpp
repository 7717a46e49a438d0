/*
 * Checks how floats, integers and narrow and wide strings pass through XML attributes. An XmlNode
 * writes to and reads from the one element selected in it, and does nothing when none is selected.
 * The fixture holds a document, a reference to its root and an XmlNode with that root selected.
 * Raw and SetRaw go around XmlNode to the pugi document, so stored text and conversion can be
 * tested apart.
 */
#include "model/xml_node.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

#include "host/scene/pugi_dom.h"

namespace motes {
namespace {

// Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == does.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// One element selected for attribute access in a fresh document.
class XmlNodeTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset("<object/>"); }
  void Reset(const std::string& text) {
    // The selection and the root reference are given up before Parse replaces the tree they point
    // into.
    xml_.Finish();
    root_.reset();
    const host::ParseResult r = doc_.Parse(text);
    // This ends only Reset itself, but a fatal failure raised during SetUp also makes the
    // framework skip the test body.
    ASSERT_TRUE(r.ok) << r.message;
    root_ = DomRef<DomElement>(host::WrapElement(doc_.Document().document_element()));
    xml_.Select(root_.get());
  }
  // The attribute's text as the document holds it.
  std::string Raw(const char* name) { return doc_.Document().document_element().attribute(name).value(); }
  void SetRaw(const char* name, const char* text) {
    pugi::xml_node e = doc_.Document().document_element();
    pugi::xml_attribute a = e.attribute(name);
    // A missing attribute comes back as an empty handle. Appending only then means repeated calls
    // overwrite one attribute instead of adding duplicates.
    if (!a) a = e.append_attribute(name);
    a.set_value(text);
  }

  // The order matters on destruction, which runs in reverse: xml_ and then root_ are gone before
  // the document they refer to.
  host::XmlDocument doc_;
  DomRef<DomElement> root_;
  XmlNode xml_;
};

TEST_F(XmlNodeTest, FloatsReadBackBitForBitInShortestForm) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int i = 0; i < 5000; ++i) {
    // Raw 32-bit patterns rather than random numbers, so denormals, infinities and NaNs can turn
    // up too.
    const float written = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    xml_.SetFloat("f", written);
    float read = 0.0f;
    xml_.GetFloat("f", &read);
    ASSERT_EQ(Bits(read), Bits(written)) << Raw("f");
  }
  xml_.SetFloat("f", 0.1f);
  EXPECT_EQ(Raw("f"), "0.1");
  xml_.SetFloat("f", -0.0f);
  EXPECT_EQ(Raw("f"), "-0");
  xml_.SetFloat("f", 1e-45f);
  // The value is about 1.4e-45, the smallest denormal; one digit is already enough to round back
  // to it.
  EXPECT_EQ(Raw("f"), "1e-45");
}

TEST_F(XmlNodeTest, IntegersReadBackExactlyAlsoAsFloats) {
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold. The text keeps all its
  // digits, so GetInt returns it exactly while GetFloat gives 16777216.
  for (const int32_t v : {0, 1, -1, 16777217, INT32_MAX, INT32_MIN}) {
    xml_.SetInt("i", v);
    int32_t read = 7;
    xml_.GetInt("i", &read);
    EXPECT_EQ(read, v);
    float asFloat = 7;
    xml_.GetFloat("i", &asFloat);
    EXPECT_EQ(asFloat, static_cast<float>(v));
  }
}

TEST_F(XmlNodeTest, MissingOrNonNumericAttributesLeaveTheOutputUnchanged) {
  // The whole text must be a number. strtof would take 1.5 from "1.5x", 1 from "1 2" and 16 from
  // "0x10"; here each of these counts as no number at all.
  for (const char* text :
       {"", " ", "abc", "1.5x", "x1", "1 2", "0x10", "--1", "+-1", "1e", "e5", ".", "1,5", "\xC2\xBD", "nan-"}) {
    SetRaw("bad", text);
    float f = 42.0f;
    int32_t i = 42;
    xml_.GetFloat("bad", &f);
    xml_.GetInt("bad", &i);
    EXPECT_EQ(f, 42.0f) << "'" << text << "'";
    EXPECT_EQ(i, 42) << "'" << text << "'";
  }
  float f = 42.0f;
  int32_t i = 42;
  char narrow[8] = "keep";
  WideChar wide[8] = u"keep";
  xml_.GetFloat("missing", &f);
  xml_.GetInt("missing", &i);
  // The length leaves out the terminator, so 7 is the most that an array of 8 can take.
  xml_.GetString("missing", narrow, 7);
  xml_.GetWideString("missing", wide, 7);
  EXPECT_EQ(f, 42.0f);
  EXPECT_EQ(i, 42);
  EXPECT_STREQ(narrow, "keep");
  EXPECT_EQ(WideString(wide), u"keep");
  // No element selected: nothing is read or written.
  xml_.Finish();
  xml_.SetFloat("late", 1.0f);
  xml_.GetFloat("missing", &f);
  // pugi returns empty text for an attribute that does not exist, so this shows that the write
  // after Finish created nothing.
  EXPECT_EQ(Raw("late"), "");
  EXPECT_EQ(f, 42.0f);
}

TEST_F(XmlNodeTest, HandWrittenNumbersAreTolerated) {
  struct Case {
    const char* text;
    float expected;
    int32_t expectedInt;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Surrounding spaces and a leading plus are accepted. GetInt reads the same texts as GetFloat
  // and cuts toward zero, so 2.5 gives 2 and -7.9 gives -7. Values beyond the int32 range stop at
  // its ends: 3e9 becomes 2147483647.
  for (const Case c : {Case{" 2.5 ", 2.5f, 2}, Case{"+3", 3.0f, 3}, Case{"-7.9", -7.9f, -7}, Case{"1e3", 1000.0f, 1000},
                       Case{"inf", inf, INT32_MAX},
                       // A NaN is no integer: GetInt leaves its output (1).
                       Case{"-infinity", -inf, INT32_MIN}, Case{"nan", NAN, 1}, Case{"-nan(0x1)", NAN, 1},
                       Case{"3e9", 3e9f, INT32_MAX}}) {
    SetRaw("n", c.text);
    float f = 0;
    int32_t i = 1;
    xml_.GetFloat("n", &f);
    xml_.GetInt("n", &i);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(f)) << c.text;
    } else {
      EXPECT_EQ(f, c.expected) << c.text;
    }
    EXPECT_EQ(i, c.expectedInt) << c.text;
  }
}

TEST_F(XmlNodeTest, OutOfRangeNumbersSaturateToInfinityOrZero) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    uint32_t bits;
    int32_t asInt;
  };
  // The halfway point above FLT_MAX lies near 3.402823568e38, so 3.4028235e38 still rounds down to
  // FLT_MAX while 3.40282357e38 becomes infinity. At the other end the halfway point is 2^-150,
  // about 7.0e-46: 8e-46 rounds up to bit pattern 1, and 1e-46 down to zero. The sign is kept in
  // both directions.
  for (const Case c : {
           Case{"3.40282357e38", Bits(inf), INT32_MAX},  // past FLT_MAX + half a step
           Case{"3.4028235e38", Bits(FLT_MAX), INT32_MAX}, Case{"1e39", Bits(inf), INT32_MAX},
           Case{"-1e39", Bits(-inf), INT32_MIN}, Case{"1e400", Bits(inf), INT32_MAX},  // past the double range too
           Case{"-123456789e999999999999", Bits(-inf), INT32_MIN},
           Case{"1e-46", Bits(0.0f), 0},  // below half the smallest denormal
           Case{"-1e-46", Bits(-0.0f), 0}, Case{"0.000000000000000000000000000000000000000000000000001", Bits(0.0f), 0},
           Case{"-1e-400", Bits(-0.0f), 0}, Case{"1e-45", 1u, 0},  // the smallest denormal
           Case{"8e-46", 1u, 0},                                   // rounds up to it
       }) {
    SetRaw("n", c.text);
    float f = 42.0f;
    int32_t i = 42;
    xml_.GetFloat("n", &f);
    xml_.GetInt("n", &i);
    EXPECT_EQ(Bits(f), c.bits) << c.text;
    EXPECT_EQ(i, c.asInt) << c.text;
  }
}

// Random decimal texts, with long mantissas and exponents far out of range,
// read as the C library's correctly rounded strtof reads them (which also
// overflows to infinity and underflows to the nearest denormal or zero).
TEST_F(XmlNodeTest, DecimalTextsReadAsCorrectlyRounded) {
  std::mt19937 rng(99);
  auto digits = [&](int n) {
    std::string d;
    for (int k = 0; k < n; ++k) d.push_back(static_cast<char>('0' + rng() % 10));
    return d;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (rng() % 3 == 0) text += '-';
    const int whole = static_cast<int>(rng() % 25);
    text += digits(whole);
    // With no whole digits a fraction is forced, so the text never lacks a digit: ".07" can occur,
    // "-" or "e5" cannot.
    if (whole == 0 || rng() % 2 == 0) text += "." + digits(1 + static_cast<int>(rng() % 25));
    if (rng() % 2 == 0) {
      text += (rng() % 2 == 0) ? 'e' : 'E';
      const int kind = static_cast<int>(rng() % 3);
      if (kind == 1) text += '-';
      if (kind == 2) text += '+';
      // Usually one or two exponent digits, which keeps many values near the float range; about
      // one time in eight up to twelve, far beyond it.
      text += digits(1 + static_cast<int>(rng() % (rng() % 8 == 0 ? 12 : 2)));
    }
    SetRaw("n", text.c_str());
    float read = 42.0f;
    xml_.GetFloat("n", &read);
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(Bits(read), Bits(expected)) << text;
  }
}

TEST_F(XmlNodeTest, NanSignAndPayloadSurvive) {
  // A plain "nan" could not tell these patterns apart, so the sign and payload must be carried in
  // the text as well.
  for (const uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7FC00001u, 0x7F800001u, 0xFFFFFFFFu}) {
    xml_.SetFloat("n", std::bit_cast<float>(bits));
    float read = 0;
    xml_.GetFloat("n", &read);
    EXPECT_EQ(Bits(read), bits) << Raw("n");
  }
  xml_.SetFloat("n", std::bit_cast<float>(0x7FC00000u));
  EXPECT_EQ(Raw("n"), "nan");
}

TEST_F(XmlNodeTest, StringsAreCutAtMaxLength) {
  xml_.SetString("s", "abcdefgh");
  char narrow[16];
  // The marker makes any write past the permitted end visible.
  std::memset(narrow, 'X', sizeof narrow);
  // Five characters and a terminator in narrow[5] are written; narrow[6] must keep its marker.
  xml_.GetString("s", narrow, 5);
  EXPECT_STREQ(narrow, "abcde");
  EXPECT_EQ(narrow[6], 'X');  // maxLength + 1 characters, not one more
  // Zero still writes the terminator, unlike the negative length further down, which leaves the
  // buffer alone.
  xml_.GetString("s", narrow, 0);
  EXPECT_STREQ(narrow, "");
  xml_.GetString("s", narrow, 15);
  EXPECT_STREQ(narrow, "abcdefgh");
  // The largest length does not overflow the buffer size.
  xml_.GetString("s", narrow, INT32_MAX);
  EXPECT_STREQ(narrow, "abcdefgh");

  // Seven UTF-16 units in all: five single ones and a surrogate pair. The cuts below are counted
  // in these units.
  xml_.SetWideString("w", u"\u00E9t\u00E9 \u4E2D\U0001F600");
  WideChar wide[16];
  std::fill(std::begin(wide), std::end(wide), u'X');
  xml_.GetWideString("w", wide, 4);
  EXPECT_EQ(WideString(wide), u"\u00E9t\u00E9 ");
  EXPECT_EQ(wide[5], u'X');
  xml_.GetWideString("w", wide, 15);
  EXPECT_EQ(WideString(wide), u"\u00E9t\u00E9 \u4E2D\U0001F600");
  // A cut that would split the surrogate pair goes before it.
  xml_.GetWideString("w", wide, 6);
  EXPECT_EQ(WideString(wide), u"\u00E9t\u00E9 \u4E2D");
  xml_.GetWideString("w", wide, 7);
  EXPECT_EQ(WideString(wide), u"\u00E9t\u00E9 \u4E2D\U0001F600");
  // Null texts write empty attributes; a negative length reads nothing.
  xml_.SetString("empty", nullptr);
  xml_.SetWideString("emptyWide", nullptr);
  EXPECT_EQ(Raw("empty"), "");
  char keep[4] = "abc";
  xml_.GetString("s", keep, -1);
  EXPECT_STREQ(keep, "abc");
}

TEST_F(XmlNodeTest, AnsiTextRoundTripsThroughTheDocument) {
  // Every byte of the code page but the terminator.
  std::string ansi;
  // Zero is left out because it would end the C string passed to SetString.
  for (int c = 1; c < 256; ++c) ansi.push_back(static_cast<char>(c));
  xml_.SetString("ansi", ansi.c_str());
  // Stored as UTF-16 (UTF-8 in the file): the euro sign is U+20AC.
  EXPECT_NE(Raw("ansi").find("\xE2\x82\xAC"), std::string::npos);
  std::string back(300, '\0');
  xml_.GetString("ansi", back.data(), 299);
  // Drops the unused zeros; otherwise the string would still be 300 long and could not equal the
  // original.
  back.resize(std::strlen(back.c_str()));
  EXPECT_EQ(back, ansi);
  // Wide text the code page cannot hold reads back narrow as '?'.
  xml_.SetWideString("w", u"a\u4E2Db\U0001F600");
  char narrow[16];
  xml_.GetString("w", narrow, 15);
  // One mark per UTF-16 unit: the Chinese character gives one, the surrogate pair two.
  EXPECT_STREQ(narrow, "a?b??");
}

TEST_F(XmlNodeTest, ChildrenAreCreatedFoundAndListedInOrder) {
  DomRef<DomElement> a(xml_.CreateChild(root_.get(), "item"));
  // Placed between the two items, so a lookup that ignored the name would return the wrong element
  // second.
  DomRef<DomElement> other(xml_.CreateChild(root_.get(), "other"));
  DomRef<DomElement> b(xml_.CreateChild(root_.get(), "item"));
  ASSERT_TRUE(a && b && other);
  xml_.Select(a.get());
  xml_.SetInt("n", 1);
  xml_.Select(b.get());
  xml_.SetInt("n", 2);
  xml_.Finish();
  DomRef<DomElement> first(xml_.FindChild(root_.get(), "item"));
  ASSERT_TRUE(first);
  xml_.Select(first.get());
  int32_t n = 0;
  xml_.GetInt("n", &n);
  EXPECT_EQ(n, 1);
  DomRef<DomElementList> list(xml_.FindChildren(root_.get(), "item"));
  ASSERT_TRUE(list);
  int32_t length = 0;
  list->GetLength(&length);
  ASSERT_EQ(length, 2);
  for (int32_t k = 0; k < 2; ++k) {
    DomElement* raw = nullptr;
    // The list keeps its own position: each call hands out the next match, in the order the items
    // were created.
    list->NextNode(&raw);
    ASSERT_NE(raw, nullptr);
    DomRef<DomElement> e(raw);
    xml_.Select(e.get());
    xml_.GetInt("n", &n);
    EXPECT_EQ(n, k + 1);
  }
  // A non-null marker that is never dereferenced. It proves that NextNode past the end stores null
  // rather than leaving the output as it was.
  DomElement* after = reinterpret_cast<DomElement*>(1);
  list->NextNode(&after);
  EXPECT_EQ(after, nullptr);
  EXPECT_FALSE(DomRef<DomElement>(xml_.FindChild(root_.get(), "none")));
  EXPECT_EQ(xml_.CreateChild(nullptr, "x"), nullptr);
  EXPECT_EQ(xml_.CreateChild(root_.get(), nullptr), nullptr);
  EXPECT_EQ(xml_.FindChildren(nullptr, "x"), nullptr);
  // Selecting the current element again keeps it alive.
  xml_.Select(first.get());
  xml_.Select(first.get());
  xml_.GetInt("n", &n);
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace motes
