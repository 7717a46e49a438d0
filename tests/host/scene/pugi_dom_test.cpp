/*
 * Checks the XML layer that scenes are read through: where parse errors are placed, how damaged
 * text is survived, and how elements are wrapped for the model code. Text goes into an
 * XmlDocument, its root is wrapped as a DomElement, and a keyframe track is saved to or loaded
 * from that wrapper.
 */
#include "host/scene/pugi_dom.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "model/keyframe_track.h"
#include "model/xml_node.h"

namespace motes::host {
namespace {

TEST(XmlDocumentTest, ParseErrorsNameLineAndColumn) {
  struct Case {
    std::string text;
    int line;
    const char* where;
  };
  for (const Case& c :
       {Case{"<a>\n  <b>\n</a>", 3, "line 3, column 3"}, Case{"<a x=\"1\" x=\"2\"/>", 1, "line 1, column "},
        Case{"\n<a", 2, "line 2, column "}, Case{"", 1, "line 1, column 1:"}, Case{"\n", 2, "line 2, column 1:"},
        Case{"<a/>\n<b/>", 2, "line 2, column "}}) {
    XmlDocument doc;
    const ParseResult r = doc.Parse(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text << " -> " << r.message;
    // A result of 0 from rfind with position 0 means that the message begins with this text.
    EXPECT_EQ(r.message.rfind(c.where, 0), 0u) << r.message;
  }
  XmlDocument doc;
  EXPECT_TRUE(doc.Parse("<a><b/></a>").ok);
  EXPECT_FALSE(doc.LoadFile("/nonexistent/scene.xml").ok);
}

// Random damage to a saved document: parsing reports or succeeds, and
// whatever parses loads without harm.
TEST(XmlDocumentTest, DamagedDocumentsNeverCrash) {
  PointTrack track(true, nullptr);
  for (int k = 0; k < 4; ++k) track.Insert(static_cast<float>(k), {1, 2, 3, 4, 5, 6});
  XmlDocument source;
  ASSERT_TRUE(source.Parse("<object/>").ok);
  {
    DomRef<DomElement> root(WrapElement(source.Document().document_element()));
    track.Save(root.get(), "positionTrack");
  }
  const std::string text = source.ToString();
  // The fixed seed repeats the same 500 damaged texts in every run, so a failure can be
  // reproduced.
  std::mt19937 rng(5);
  const std::string junk = "<>&\"'=/ \n\x80\xFFkey0.-e";
  for (int round = 0; round < 500; ++round) {
    std::string damaged = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const std::size_t at = rng() % damaged.size();
      switch (rng() % 3) {
        case 0:
          // An erase that reaches past the end stops there, so the length needs no check. The text
          // can become empty, which is why the loop tests for that before taking the remainder.
          damaged.erase(at, 1 + rng() % 8);
          break;
        case 1:
          damaged.insert(at, 1, junk[rng() % junk.size()]);
          break;
        default:
          damaged[at] = junk[rng() % junk.size()];
          break;
      }
    }
    XmlDocument doc;
    const ParseResult r = doc.Parse(damaged);
    if (!r.ok) {
      EXPECT_GE(r.line, 1);
      EXPECT_FALSE(r.message.empty());
      continue;
    }
    DomRef<DomElement> root(WrapElement(doc.Document().document_element()));
    PointTrack loaded(true, nullptr);
    loaded.Load(root.get(), "positionTrack");
    // Damage may lose keys, but loading must not yield more than the four that were saved.
    EXPECT_LE(loaded.GetKeyCount(), 4);
  }
}

TEST(PugiDomTest, WrapAndUnwrap) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a><b/></a>").ok);
  EXPECT_EQ(WrapElement(pugi::xml_node()), nullptr);
  DomRef<DomElement> a(WrapElement(doc.Document().document_element()));
  ASSERT_TRUE(a);
  EXPECT_EQ(UnwrapElement(a.get()), doc.Document().document_element());
  // A missing attribute gives -1, which keeps it apart from one that is present but empty.
  EXPECT_EQ(a->GetAttribute("none", nullptr, 0), -1);
  a->SetAttribute("t", u"\u00E9");
  WideChar buffer[4];
  // The length counts UTF-16 units: this letter is one unit, though it takes two bytes in UTF-8.
  EXPECT_EQ(a->GetAttribute("t", buffer, 4), 1);
  EXPECT_EQ(buffer[0], u'\u00E9');
  EXPECT_EQ(doc.LineOf(doc.Document().document_element()), 1);
}

}  // namespace
}  // namespace motes::host
