// The checker reports what the objects' lenient loading would swallow: each
// case is one line inside an effect or a shape, and the finding it gives.
#include "host/check/scene_checker.h"

#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ExamplesDir;
using testing::FilesIn;
using testing::TypeBuilt;

// Shared set-up for the tests below: a real module opened once per test, and a helper that wraps
// one fragment of scene text in a small valid scene and returns the checker's findings. A test
// therefore states only the fragment and what it should give.
class SceneCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so no test works
    // with a closed module. Only the two types the helper's scenes rely on most are asked for
    // here; a test that needs another type asks for it itself.
    if (!TypeBuilt("ParticleEffect") || !TypeBuilt("PointShape")) GTEST_SKIP() << "types not built yet";
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
  }
  // `inside` is line 4 of the scene, in the object of the type.
  std::vector<Finding> Check(const std::string& type, const std::string& inside,
                             SceneChecker::Scope scope = SceneChecker::Scope::kWholeScene) {
    // The type's name decides the link: "SmokeEffect" gets shape="p" and so has a place to emit
    // from, while "CircleShape" gets no shape attribute.
    const bool effect = type.find("Effect") != std::string::npos;
    const std::string text = std::string("<scene width=\"64\" height=\"48\" end=\"3\">\n") +
                             "  <object type=\"PointShape\" name=\"p\"/>\n" + "  <object type=\"" + type +
                             "\" name=\"o\"" + (effect ? " shape=\"p\"" : "") + ">\n" + inside + "\n" +
                             "  </object>\n</scene>\n";
    // The text is passed directly and no s.xml is written here; the path gives findings their file
    // name.
    return checker.CheckText(text, dir / "s.xml", scope);
  }
  testing::TempFolder dir;
  // Members are built in the order declared, so the module must stand before the catalog and the
  // checker that take it. Both are built while the module is still closed, since SetUp opens it
  // afterwards.
  ModuleLoader module;
  TypeCatalog catalog{module};
  SceneChecker checker{module, catalog};
};

TEST_F(SceneCheckerTest, EachMistakeGivesOneFindingOnItsLine) {
  struct Case {
    const char* type;
    const char* inside;
    // Part of the finding's text, not all of it, so a case may leave out the words before or
    // after.
    const char* message;
  };
  const Case cases[] = {
      {"ParticleEffect", "<effectElement sped=\"200\"/>",
       "<effectElement> has no attribute 'sped'; did you mean 'speed'?"},
      {"ParticleEffect", "<effectElement speed=\"fast\"/>",
       "<effectElement> speed=\"fast\": not a number; the object keeps 25"},
      {"ParticleEffect", "<effectElement additive=\"yes\"/>", "additive=\"yes\": not a flag; the object keeps 0"},
      {"ParticleEffect", "<effectElement additive=\"2\"/>", "additive=\"2\": a flag is 0 or 1"},
      {"ParticleEffect", "<colourOverLife/>", "unknown element <colourOverLife>; did you mean <colorOverLife>?"},
      {"ParticleEffect", "<effectElment/>", "unknown element <effectElment>; did you mean <effectElement>?"},
      {"ParticleEffect", "<effectElement lifetime=\"30\"/>", "lifetime belongs in <effectBase>"},
      {"ParticleEffect", "<colorOverLife><key r=\"1\" g=\"1\" b=\"1\" a=\"1\"/></colorOverLife>",
       "<colorOverLife> key without t: the key is dropped"},
      {"ParticleEffect", "<colorOverLife><key t=\"0\" r=\"300\" g=\"0\" b=\"0\" a=\"255\"/></colorOverLife>",
       "<colorOverLife> key t=0 r=\"300\": only the low 8 bits are kept"},
      {"ParticleEffect", "<colorOverLife><key t=\"0\" r=\"9\"/></colorOverLife>",
       "<colorOverLife> key t=0 lacks g, b, a (read as 0)"},
      {"ParticleEffect", "<sizeOverLife><key t=\"1.5\" v=\"1\"/></sizeOverLife>",
       "<sizeOverLife> key t=1.5: keys over a particle's life lie from 0 (birth) to 1"},
      {"ParticleEffect", "<sizeOverLife><key t=\"0\" v=\"1\"/><key t=\"0\" v=\"2\"/></sizeOverLife>",
       "a second <sizeOverLife> key t=0 is dropped"},
      {"ParticleEffect", "<sizeOverLife><kye t=\"0\" v=\"1\"/></sizeOverLife>", "did you mean <key>?"},
      {"ParticleEffect", "<sizeTrack/>", "<sizeTrack> has no keys; it changes nothing"},
      {"ParticleEffect", "<effectBase lifetime=\"-5\"/>",
       "lifetime=\"-5\": a particle with a lifetime below 1 is drawn once"},
      {"ParticleEffect", "<effectBase limit=\"0\"/>", "limit=\"0\": no particle can be born (useful: 1 or more)"},
      {"ParticleEffect", "<effectBase lifetime=\"2.5\"/>", "a whole number is expected (read as 2)"},
      {"ParticleEffect", "<effectElement size=\"0\"/>", "a sprite of size 0 or below is not drawn"},
      {"ParticleEffect", "<fileReference/>", "an empty <fileReference> adds nothing"},
      {"ParticleEffect", "<effectElement>fast</effectElement>", "text inside <effectElement> is ignored"},
      {"ParticleEffect", "<effectElement/><effectElement/>", "a second <effectElement> is not read"},
      {"CircleShape", "<shapeElement count=\"0\"/>", "count=\"0\": a count of at least 1 is expected"},
      {"CircleShape", "<shapeBase positionX=\"inf\"/>", "positionX=\"inf\": not a finite number"},
      {"PointShape", "<shapeElement radius=\"1\"/>", "has no attribute 'radius' (it has ordered, count)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside);
    const std::vector<Finding> findings = Check(c.type, c.inside);
    // Exactly one finding is wanted, so a mistake reported twice, or one that sets off a second
    // complaint such as an unseen effect, fails too. It must be an ASSERT because the next lines
    // read findings[0].
    ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "" : findings[0].Format() + " ...");
    const std::string line = findings[0].Format();
    EXPECT_EQ(line.rfind(dir / "s.xml:4: " + c.type + " 'o': ", 0), 0u) << line;
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
  }
}

// The check renders the scene's frames and names an effect whose particles
// change no pixel in any of them, whatever the reason.
TEST_F(SceneCheckerTest, AnEffectWhoseParticlesAreNeverSeenIsNamed) {
  if (!TypeBuilt("SmokeEffect")) GTEST_SKIP() << "SmokeEffect not built yet";
  // The last two rows differ only in the background, which shows that the same effect is named or
  // not by the pixels it changes, not by its own settings.
  const struct {
    const char* what;
    const char* background;
    const char* shape;
    const char* type;
    const char* effect;
    bool named;
  } cases[] = {
      {"a colour without opacity", "#000000", "<shapeBase positionX=\"0.5\"/>", "SmokeEffect",
       "<colorOverLife><key t=\"0\" r=\"255\" g=\"255\" b=\"255\" a=\"0\"/></colorOverLife>", true},
      {"births far off the frame", "#000000", "<shapeBase positionX=\"5\" positionY=\"5\"/>", "ParticleEffect", "",
       true},
      {"light added to white", "#ffffff", "<shapeBase positionX=\"0.5\"/>", "ParticleEffect", "", true},
      {"an ordinary effect", "#000000", "<shapeBase positionX=\"0.5\"/>", "ParticleEffect", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("<scene width=\"64\" height=\"48\" end=\"9\" background=\"") + c.background +
                             "\">\n  <object type=\"PointShape\" name=\"p\">" + c.shape +
                             "</object>\n  <object type=\"" + c.type + "\" name=\"o\" shape=\"p\">" + c.effect +
                             "</object>\n</scene>\n";
    const std::vector<Finding> findings = checker.CheckText(text, dir / "s.xml", SceneChecker::Scope::kWholeScene);
    if (!c.named) {
      // The streamed message is evaluated only when the expectation fails, that is when the list
      // is not empty, so findings[0] exists whenever it is read. The other tests that expect no
      // findings rely on this as well.
      EXPECT_TRUE(findings.empty()) << findings[0].Format();
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 3);
    EXPECT_EQ(findings[0].object, std::string(c.type) + " 'o'");
    EXPECT_NE(findings[0].message.find("no particle of it can be seen in frames 0-9"), std::string::npos)
        << findings[0].message;
  }
}

// A puff of a long life appears over at most 50 frames, so long-lived
// smoke is seen from its first frames.
TEST_F(SceneCheckerTest, LongLivedSmokeIsSeenFromItsFirstFrames) {
  if (!TypeBuilt("SmokeEffect")) GTEST_SKIP() << "SmokeEffect not built yet";
  // Only frames 0 to 3 are looked at, out of a life of 100000. An appearance stretched in
  // proportion to the lifetime would have barely begun by then.
  const std::vector<Finding> findings = Check("SmokeEffect", "<effectBase lifetime=\"100000\"/>");
  EXPECT_TRUE(findings.empty()) << findings[0].Format();
}

TEST_F(SceneCheckerTest, ValuesTheObjectsReadFineGiveNoFinding) {
  // These border on values reported above: a time of 7.5 is fine in a sizeTrack though 1.5 is
  // refused in sizeOverLife, zero particles per emission passes beside a rateTrack, and line
  // breaks between keys do not count as text.
  for (const char* inside : {
           "<effectElement speed=\" +12 \" additive=\"1\" size=\"1e2\"/>",
           "<sizeTrack><key t=\"7.5\" v=\"2\"/></sizeTrack>",  // over time: any time
           "<effectBase particlesPerEmission=\"0\"/><rateTrack><key t=\"0\" v=\"25\"/></rateTrack>",
           "<fileReference resourceName=\"dot\" resourceId=\"16\"/>",
           "<colorOverLife>\n<key t=\"0\" r=\"255\" g=\"0\" b=\"0\" a=\"255\"/>\n</colorOverLife>",
       }) {
    const std::vector<Finding> findings = Check("ParticleEffect", inside);
    EXPECT_TRUE(findings.empty()) << inside << ": " << findings[0].Format();
  }
}

TEST_F(SceneCheckerTest, AnAttributeIsFoundOnItsOwnLine) {
  const std::vector<Finding> findings =
      Check("ParticleEffect", "<effectElement size=\"20\"\n    sped=\"3\"\n    additive=\"1\"/>");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 5);
}

TEST_F(SceneCheckerTest, TheWholeSceneIncludesWhatLoadingFinds) {
  const std::vector<Finding> findings =
      checker.CheckText("<scene backgroud=\"#000000\">\n  <object type=\"ParticleEfect\" name=\"a\"/>\n</scene>\n",
                        dir / "s.xml", SceneChecker::Scope::kWholeScene);
  // Both mistakes must come out of one check, in line order: the bad scene attribute does not hide
  // the unknown type after it.
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_NE(findings[0].Format().find(":1: unknown attribute 'backgroud' of <scene>; did you mean 'background'?"),
            std::string::npos)
      << findings[0].Format();
  EXPECT_NE(findings[1].Format().find(":2: unknown type 'ParticleEfect'; did you mean 'ParticleEffect'?"),
            std::string::npos);
  // A type the module announces and does not build.
  ModuleLoader faulty;
  // A second loader is needed because the fixture's own already holds the real module. As in the
  // fixture, the catalog is made from it only to serve a checker on the same module.
  ASSERT_TRUE(faulty.Open(testing::BuildDir() + "/libmotes_faulty_module.so")) << faulty.Error();
  TypeCatalog faultyCatalog{faulty};
  const std::vector<Finding> unbuilt =
      SceneChecker(faulty, faultyCatalog)
          .CheckText("<scene>\n  <object type=\"UnbuiltEffect\" name=\"b\"/>\n</scene>\n", dir / "s.xml",
                     SceneChecker::Scope::kWholeScene);
  ASSERT_EQ(unbuilt.size(), 1u);
  EXPECT_NE(unbuilt[0].Format().find(":2: type 'UnbuiltEffect' is announced but not built"), std::string::npos)
      << unbuilt[0].Format();
  // A sprite image that is not there stops loading: the finding says so.
  const std::vector<Finding> missing = Check("ParticleEffect", "<fileReference imagePath=\"gone.png\"/>");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].Format().find(":3: object 'o': image 'gone.png'"), std::string::npos) << missing[0].Format();
  // Render checks only the objects' content: loading reports the rest.
  EXPECT_TRUE(
      Check("ParticleEffect", "<fileReference imagePath=\"gone.png\"/>", SceneChecker::Scope::kObjectContent).empty());
}

TEST_F(SceneCheckerTest, TheExamplesAreClean) {
  for (const std::string& name : FilesIn(ExamplesDir())) {
    // The length is tested first because size() is unsigned: for a three-letter name, size() - 4
    // would wrap to a huge position and substr would throw.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    // The whole-scene scope means an example must load, have no faulty content and show each of
    // its effects in some frame.
    const std::vector<Finding> findings =
        checker.CheckFile(ExamplesDir() + "/" + name, SceneChecker::Scope::kWholeScene);
    EXPECT_TRUE(findings.empty()) << name << ": " << findings[0].Format();
  }
}

}  // namespace
}  // namespace motes::host
