/*
 * Loads scene documents from text into a Scene built on a real module and a RenderHost, then
 * checks the settings, the objects and their links, or the diagnostic of a refusal. Loading also
 * pushes the frame size, rate, render mode and media folder into the host, so the tests look at
 * both sides. Images are drawn from the host's cache, whose balance is checked only once the scene
 * is gone. Saved text is loaded again to show that nothing is lost on the way.
 */
#include "host/scene/scene.h"

#include <gtest/gtest.h>

#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::TempFolder;
using testing::TypeBuilt;

// Scenes are built from the module and the host, so both are declared before the scene: members
// are destroyed in reverse order, and the scene goes first.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error(); }

  // Loads the text as DIR/scene.xml; the diagnostic in `problem`.
  bool Load(const std::string& text) {
    // Each load starts with a new Scene on the same host. The old one is destroyed by this
    // assignment, so references into it must not be used afterwards.
    scene = std::make_unique<Scene>(module, host);
    return scene->LoadText(text, dir / "scene.xml", &problem);
  }

  TempFolder dir;
  ModuleLoader module;
  RenderHost host;
  std::unique_ptr<Scene> scene;
  Diagnostic problem;
};

TEST_F(SceneTest, DefaultsAndAttributes) {
  ASSERT_TRUE(Load("<scene/>")) << problem.Format();
  const SceneSettings& d = scene->Settings();
  EXPECT_EQ(d.width, 720);
  EXPECT_EQ(d.height, 480);
  EXPECT_EQ(d.frameRate, 25);
  EXPECT_EQ(d.timeBase, 25);
  EXPECT_EQ(d.start, 0);
  EXPECT_EQ(d.end, 99);
  EXPECT_EQ(d.seed, 1u);
  EXPECT_EQ(d.background[3], 255);
  EXPECT_EQ(d.renderMode, 2);
  EXPECT_EQ(d.mediaFolder, dir.Path().string() + "/");

  // The folder must exist before the load, since a media folder that cannot be found is refused.
  std::filesystem::create_directories(dir.Path() / "media");
  ASSERT_TRUE(Load(R"(<scene width="64" height="48" frameRate="30" start="5" end="9" seed="77"
                     background="#102030" media="media" renderMode="0"/>)"))
      << problem.Format();
  const SceneSettings& s = scene->Settings();
  EXPECT_EQ(s.width, 64);
  EXPECT_EQ(s.timeBase, 30) << "the time base follows the frame rate";
  EXPECT_EQ(s.start, 5);
  EXPECT_EQ(s.background[0], 0x10);
  EXPECT_EQ(s.background[2], 0x30);
  EXPECT_EQ(s.background[3], 0xff);
  EXPECT_EQ(s.mediaFolder, (dir.Path() / "media").string() + "/");
  // The host follows the scene.
  int32_t w = 0, h = 0;
  host.GetFrameSize(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(host.GetFrameRate(), 30);
  EXPECT_EQ(host.GetRenderMode(), 0);
  EXPECT_EQ(WideToUtf8(host.GetMediaFolder()), s.mediaFolder);

  // A time base that is given stands apart from the frame rate. Eight colour digits carry the
  // alpha, here 0x80; six digits leave it at 0xff, as above.
  ASSERT_TRUE(Load(R"(<scene frameRate="30" timeBase="60" background="#01020380"/>)"));
  EXPECT_EQ(scene->Settings().timeBase, 60);
  EXPECT_EQ(scene->Settings().background[3], 0x80);
}

// The message is a fragment that must occur somewhere in the diagnostic, and lines count from 1.
struct BadDocument {
  const char* text;
  int line;
  const char* message;
};

TEST_F(SceneTest, BadDocumentsNameTheLineAndTheProblem) {
  const BadDocument cases[] = {
      {"<scene", 1, "malformed XML"},
      {"<scene>\n<object type=\"PointShape\" name=\"a\">\n</scene>", 3, "malformed XML"},
      {"<scenery/>", 1, "expected <scene>"},
      {"<scene/>\n<scene/>", 2, "root element"},
      {"<scene width=\"0\"/>", 1, "width=\"0\" must be a whole number from 1 to 8192"},
      {"<scene\n height=\"12x\"/>", 1, "height=\"12x\""},
      {"<scene frameRate=\"-25\"/>", 1, "frameRate"},
      {"<scene seed=\"-1\"/>", 1, "seed=\"-1\""},
      {"<scene seed=\"4294967296\"/>", 1, "seed"},
      {"<scene renderMode=\"4\"/>", 1, "renderMode"},
      {"<scene background=\"red\"/>", 1, "#rrggbb"},
      {"<scene background=\"#12345\"/>", 1, "#rrggbb"},
      {"<scene background=\"#12345g\"/>", 1, "#rrggbb"},
      {"<scene start=\"9\" end=\"5\"/>", 1, "before it starts"},
      {"<scene colour=\"#ffffff\"/>", 1, "unknown attribute 'colour'"},
      {"<scene media=\"nowhere\"/>", 1, "media folder 'nowhere'"},
      {"<scene backgroundImage=\"sky.png\"/>", 1, "background image 'sky.png'"},
      {"<scene>\n  <thing/>\n</scene>", 2, "unexpected element <thing>"},
      {"<scene>\n\n  <object name=\"a\"/>\n</scene>", 3, "without a type"},
      {"<scene>\n  <object type=\"PointShape\"/>\n</scene>", 2, "without a name"},
      {"<scene>\n  <object type=\"NoSuchType\" name=\"a\"/>\n</scene>", 2, "unknown type 'NoSuchType'"},
      {"<scene>\n  <object type=\"PointShape\" name=\"a\" size=\"3\"/>\n</scene>", 2, "unknown attribute 'size'"},
  };
  for (const BadDocument& c : cases) {
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_EQ(problem.file, dir / "scene.xml");
    EXPECT_EQ(problem.line, c.line) << c.text << "\n" << problem.Format();
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << c.text << "\n" << problem.Format();
  }
}

TEST_F(SceneTest, BadObjectReferences) {
  if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
  const BadDocument cases[] = {
      {"<scene>\n<object type=\"PointShape\" name=\"a\"/>\n<object type=\"PointShape\" name=\"a\"/>\n</scene>", 3,
       "duplicate object name 'a' (first used on line 2)"},
      {"<scene>\n<object type=\"ParticleEffect\" name=\"e\"/>\n</scene>", 2, "has no shape attribute"},
      {"<scene>\n<object type=\"PointShape\" name=\"p\"/>\n<object type=\"ParticleEffect\" name=\"e\" "
       "shape=\"q\"/>\n</scene>",
       3, "no object named 'q'"},
      {"<scene>\n<object type=\"ParticleEffect\" name=\"e\" shape=\"f\"/>\n<object type=\"ParticleEffect\" "
       "name=\"f\" shape=\"e\"/>\n</scene>",
       2, "is an effect, not an emitter shape"},
      {"<scene>\n<object type=\"PointShape\" name=\"p\" shape=\"p\"/>\n</scene>", 2, "only effects have one"},
  };
  for (const BadDocument& c : cases) {
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_EQ(problem.line, c.line) << c.text << "\n" << problem.Format();
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << c.text << "\n" << problem.Format();
  }
  std::string balance;
  // The last refused scene is still held here and must go before the count. All cases share one
  // host, so anything a failed load kept would show up now.
  scene.reset();
  EXPECT_TRUE(host.CheckBalance(&balance)) << balance;
}

TEST_F(SceneTest, AMaskImageThatFailsToLoadIsAnError) {
  if (!TypeBuilt("MaskShape")) GTEST_SKIP() << "MaskShape not built yet";
  EXPECT_FALSE(
      Load("<scene>\n<object type=\"MaskShape\" name=\"m\">\n"
           "<shapeElement width=\"0.5\" height=\"0.5\" fileName=\"nothing.png\"/>\n</object>\n</scene>"));
  EXPECT_EQ(problem.line, 2) << problem.Format();
  EXPECT_NE(problem.message.find("image 'nothing.png'"), std::string::npos) << problem.Format();
  EXPECT_NE(problem.message.find(dir / "nothing.png"), std::string::npos) << problem.Format();
}

// Twenty mask shapes naming one image, each by another spelling of its
// path: one decode, one set of pixels for all of them.
std::string TwentyMasks(const std::string& imageName) {
  std::string text = "<scene width=\"64\" height=\"64\" end=\"1\">\n";
  std::string prefix;
  for (int i = 0; i < 20; ++i) {
    text += "<object type=\"MaskShape\" name=\"m" + std::to_string(i) +
            "\"><shapeElement width=\"0.5\" height=\"0.5\" fileName=\"" + prefix + imageName + "\"/></object>\n";
    // The spellings run from "mask.png" through "./mask.png" to one with nineteen "./" in front,
    // so a cache that compared the names as written would decode twenty times.
    prefix += "./";
  }
  return text + "</scene>\n";
}

TEST_F(SceneTest, MasksNamingOneImageShareOneDecodeWithinTheBudget) {
  if (!TypeBuilt("MaskShape")) GTEST_SKIP() << "MaskShape not built yet";
  ASSERT_TRUE(testing::WriteLitImage(dir / "mask.png", 256, 256, 128));
  ASSERT_TRUE(Load(TwentyMasks("mask.png"))) << problem.Format();
  EXPECT_EQ(host.Images().Decodes(), 1);
  // The pixels count once, 262144 bytes at four bytes each, while every one of the twenty masks
  // holds its own handout.
  EXPECT_EQ(host.Images().Used(), 256 * 256 * 4);
  EXPECT_EQ(host.HandedOut(), 20);
  scene.reset();

  // A budget smaller than the image: the first mask cannot load it, and the
  // message names the object, the image and the budget.
  RenderHost small;
  small.SetImageMemoryBudget(100 << 10);
  scene = std::make_unique<Scene>(module, small);
  EXPECT_FALSE(scene->LoadText(TwentyMasks("mask.png"), dir / "scene.xml", &problem));
  EXPECT_EQ(problem.line, 2) << problem.Format();
  EXPECT_NE(problem.message.find("object 'm0': image 'mask.png' (" + dir / "mask.png" +
                                 "): its 256 KiB of decoded pixels would pass the image memory budget of 100 KiB"),
            std::string::npos)
      << problem.Format();
  // The scene is a member of the fixture and would outlive the local host it was built on, so it
  // is released here, before the balance is read.
  scene.reset();
  std::string balance;
  EXPECT_TRUE(small.CheckBalance(&balance)) << balance;
}

TEST_F(SceneTest, ObjectsAreCreatedLoadedAndLinked) {
  if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
  // The effect may name a shape that comes after it.
  ASSERT_TRUE(Load(R"(<scene>
  <object type="ParticleEffect" name="sparks" shape="emitter"/>
  <object type="PointShape" name="emitter"/>
</scene>)"))
      << problem.Format();
  ASSERT_EQ(scene->Objects().size(), 2u);
  ASSERT_EQ(scene->Shapes().size(), 1u);
  ASSERT_EQ(scene->Effects().size(), 1u);
  // The same pointer on both sides shows that the link is to the scene's own shape object, not to
  // a second one.
  EXPECT_EQ(scene->Effects()[0]->GetShape(), scene->Shapes()[0]);
  EXPECT_EQ(scene->Objects()[0].line, 2);
  // Saving writes the host's attributes before what the objects save.
  const std::string saved = scene->Save();
  EXPECT_NE(saved.find("<object type=\"ParticleEffect\" name=\"sparks\" shape=\"emitter\">"), std::string::npos)
      << saved;
  // The closing bracket is part of the search: a shape must be saved without a shape attribute,
  // which a load would refuse.
  EXPECT_NE(saved.find("<object type=\"PointShape\" name=\"emitter\">"), std::string::npos) << saved;
}

TEST_F(SceneTest, CreateDefaultGivesAnEffectAPointShape) {
  if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
  scene = std::make_unique<Scene>(module, host);
  ASSERT_TRUE(scene->CreateDefault("ParticleEffect", &problem)) << problem.Format();
  ASSERT_EQ(scene->Objects().size(), 2u);
  // The shape is placed before the effect that was asked for.
  EXPECT_EQ(scene->Objects()[0].type, "PointShape");
  EXPECT_EQ(scene->Effects()[0]->GetShape(), scene->Shapes()[0]);
  // What `new` prints loads back as it is.
  const std::string text = scene->Save();
  // The text is taken before this load replaces the scene, and a second save must match it byte
  // for byte.
  ASSERT_TRUE(Load(text)) << problem.Format() << "\n" << text;
  EXPECT_EQ(scene->Save(), text);
}

TEST_F(SceneTest, CreateDefaultRefusesUnknownAndUnbuiltTypes) {
  scene = std::make_unique<Scene>(module, host);
  EXPECT_FALSE(scene->CreateDefault("Nothing", &problem));
  EXPECT_NE(problem.message.find("unknown type"), std::string::npos);
  // A type a module announces and does not build: neither made nor loaded.
  ModuleLoader faulty;
  ASSERT_TRUE(faulty.Open(testing::BuildDir() + "/libmotes_faulty_module.so")) << faulty.Error();
  // Both scenes on this module are declared after it, so they are destroyed before it.
  Scene unbuilt(faulty, host);
  EXPECT_FALSE(unbuilt.CreateDefault("UnbuiltEffect", &problem));
  EXPECT_NE(problem.message.find("announced but not built"), std::string::npos);
  Scene loaded(faulty, host);
  // No object is named "s", yet the type is what gets reported: it is refused before the shape is
  // looked up.
  EXPECT_FALSE(loaded.LoadText("<scene>\n  <object type=\"UnbuiltEffect\" name=\"a\" shape=\"s\"/>\n</scene>",
                               dir / "unbuilt.xml", &problem));
  EXPECT_EQ(problem.line, 2);
  EXPECT_NE(problem.message.find("announced but not built"), std::string::npos) << problem.Format();
}

}  // namespace
}  // namespace motes::host
