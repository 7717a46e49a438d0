/*
 * These tests post JSON edits to the preview API over a live scene and compare the scene's text,
 * summary and pictures before and after. The API object is called directly, so no server runs and
 * nothing watches the file. SetUp loads the module and writes the fountain example but leaves the
 * scene closed, which lets a test write another file before it calls Open. Nearly every claim
 * rests on comparing the live text with a copy taken earlier, so the order of edits and undos
 * within a test matters.
 */
#include "host/serve/object_edits.h"

#include <gtest/gtest.h>

#include "host/serve/preview_api.h"
#include "tests/host/serve/serve_test_support.h"

namespace motes::host {
namespace {

using nlohmann::json;
using testing::ExampleText;
using testing::Pixels;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The page's edits of whole objects and lists, and the file's honest
// state, through the API as the page sends them.
class ObjectEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error();
    path = dir / "fountain.xml";
    WriteFile(path, ExampleText("fountain.xml"));
  }
  // Can be called again within a test: a new scene is loaded from whatever the file holds then,
  // and the API is rebuilt because it was made for the scene just replaced. Unsaved edits of the
  // old scene are dropped.
  void Open() {
    live = std::make_unique<LiveScene>(module, path);
    std::string error;
    ASSERT_TRUE(live->Open(&error)) << error;
    api = std::make_unique<PreviewApi>(*live);
  }
  // A wrong status is recorded but does not stop the test. The body is parsed whatever the status,
  // so a refusal has to answer JSON too, or the parse throws.
  json Post(const std::string& route, const json& body, int status = 200) {
    const ApiAnswer answer = api->Post(route, "application/json", body.dump());
    EXPECT_EQ(answer.status, status) << route << " " << body.dump() << ": " << answer.body;
    return json::parse(answer.body);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Held in a local because the loop refers into it; looping over a part of the temporary would
    // leave the reference dangling.
    const json summary = live->Summary();
    for (const json& o : summary["objects"]) names.push_back(o["name"]);
    return names;
  }

  // Members are destroyed from the last to the first, so the API goes before its scene, the scene
  // before the module it was built with, and the folder last.
  TempFolder dir;
  ModuleLoader module;
  std::string path;
  std::unique_ptr<LiveScene> live;
  std::unique_ptr<PreviewApi> api;
};

// Every object edit is one undo step whose text the objects save again to
// the same bytes, and a refused one changes nothing.
TEST_F(ObjectEditsTest, ObjectEditsAreOneStepEachAndSaveByteStable) {
  Open();
  const std::string original = live->Text();
  struct Case {
    const char* route;
    json body;
    std::vector<std::string> names;
  };
  // Each list of names is what one edit leaves when it starts from nozzle and water. Adding a
  // ParticleEffect brings two objects, an emitter and the effect after it, while a CircleShape
  // brings one.
  const std::vector<Case> cases = {
      {"/api/object/add", {{"type", "ParticleEffect"}}, {"nozzle", "water", "particle emitter", "particle"}},
      {"/api/object/add", {{"type", "CircleShape"}}, {"nozzle", "water", "circle"}},
      {"/api/object/duplicate", {{"object", "water"}}, {"nozzle", "water", "water 2"}},
      {"/api/object/rename", {{"object", "nozzle"}, {"to", "jet"}}, {"jet", "water"}},
      {"/api/object/move", {{"object", "water"}, {"index", 0}}, {"water", "nozzle"}},
  };
  for (const Case& c : cases) {
    const json answer = Post(c.route, c.body);
    EXPECT_EQ(Names(), c.names) << c.route;
    // Resaved as the objects save it: loading the text again gives it back.
    // The images outlive the scene that holds them.
    DecodedImageCache images;
    std::unique_ptr<LoadedScene> again;
    std::string why;
    ASSERT_TRUE(LoadedScene::Build(module, live->Text(), path, images, &again, &why)) << why;
    EXPECT_EQ(again->Objects().Save(), live->Text()) << c.route;
    // Also puts the scene back for the next case, whose expected names assume the original two
    // objects.
    Post("/api/undo", json::object());
    EXPECT_EQ(live->Text(), original) << c.route << ": one undo step";
  }
  EXPECT_EQ(Post("/api/object/rename", {{"object", "nozzle"}, {"to", "water"}}, 400)["error"],
            "the scene has an object named 'water' already");
  // Refused because water still uses nozzle as its shape. The requests after it fail on an empty
  // name, an unknown type and an index beyond the two objects.
  Post("/api/object/delete", {{"object", "nozzle"}}, 400);
  Post("/api/object/rename", {{"object", "water"}, {"to", ""}}, 400);
  Post("/api/object/add", {{"type", "NoSuchEffect"}}, 400);
  Post("/api/object/move", {{"object", "water"}, {"index", 7}}, 400);
  EXPECT_EQ(live->Text(), original);
  // The effect renamed follows its shape's new name; deleting the effect
  // first lets the shape go.
  Post("/api/object/rename", {{"object", "nozzle"}, {"to", "jet"}});
  EXPECT_EQ(live->Summary()["objects"][1]["shape"], "jet");
  Post("/api/object/delete", {{"object", "water"}});
  Post("/api/object/delete", {{"object", "jet"}});
  EXPECT_TRUE(Names().empty());
}

TEST_F(ObjectEditsTest, SpritesAndPointsAreReplacedWithinTheMediaFolderAndBounds) {
  Open();
  std::string png;
  ApiError error;
  // The picture before the edit, kept to show that the new sprites reach the rendering and not
  // just the description.
  ASSERT_TRUE(live->Frame(40, &png, &error)) << error.message;
  Post("/api/sprites", {{"object", "water"}, {"sprites", {{{"imagePath", "flake.png"}}, {{"resourceName", "star"}}}}});
  json view;
  ASSERT_TRUE(live->DescribeObject("water", &view, &error));
  EXPECT_EQ(view["sprites"].size(), 2u);
  std::string after;
  ASSERT_TRUE(live->Frame(40, &after, &error));
  EXPECT_NE(Pixels(after), Pixels(png));
  // One path climbs out of the folder, one is absolute, and the last entry has neither of the keys
  // used above.
  for (const json& bad : {json::array({{{"imagePath", "../secret.png"}}}), json::array({{{"imagePath", "/etc/x.png"}}}),
                          json::array({{{"script", "x"}}})}) {
    Post("/api/sprites", {{"object", "water"}, {"sprites", bad}}, 400);
  }
  // The entries have the same form as the accepted star, so it is their number that gets the list
  // refused.
  json many = json::array();
  for (int i = 0; i < 65; ++i) many.push_back({{"resourceName", "dot"}});
  Post("/api/sprites", {{"object", "water"}, {"sprites", many}}, 400);
  Post("/api/sprites", {{"object", "nozzle"}, {"sprites", json::array()}}, 400);

  // A path's points; the media list names the folder's PNGs and serves
  // them, nothing outside.
  WriteFile(path, ExampleText("path.xml"));
  // The file is still called fountain.xml but now holds the path example, so the scene has to be
  // opened afresh.
  Open();
  const std::string shape = live->Summary()["objects"][0]["name"];
  Post("/api/points", {{"object", shape}, {"points", {{{"x", -0.2}, {"y", 0}}, {{"x", 0.2}, {"y", 0.1}}}}});
  ASSERT_TRUE(live->DescribeObject(shape, &view, &error));
  ASSERT_EQ(view["points"].size(), 2u);
  EXPECT_FLOAT_EQ(view["points"][1]["y"].get<float>(), 0.1f);
  Post("/api/points", {{"object", shape}, {"points", {{{"x", "a"}, {"y", 0}}}}}, 400);
  const ApiAnswer list = api->Get("/api/media", {});
  EXPECT_NE(list.body.find("\"dot.png\""), std::string::npos);
  EXPECT_EQ(api->Get("/api/media/image", {{"name", "dot.png"}}).status, 200);
  EXPECT_EQ(api->Get("/api/media/image", {{"name", "../fountain.xml"}}).status, 400);
  // A name with a folder in it is refused even though it does not climb out.
  EXPECT_EQ(api->Get("/api/media/image", {{"name", "sub/dot.png"}}).status, 400);
}

// A drag's many changes are one step; two gestures on one value are two.
TEST_F(ObjectEditsTest, AGestureIsOneUndoStep) {
  Open();
  const std::string original = live->Text();
  // The values build up to 0.4 under one gesture name. Were they separate steps, the second undo
  // below would stop at 0.35 instead of reaching the original.
  for (const double v : {0.3, 0.35, 0.4}) {
    Post("/api/field", {{"object", "nozzle"}, {"values", {{"positionX", v}, {"positionY", 0.5}}}, {"gesture", "g1"}});
  }
  const std::string first = live->Text();
  Post("/api/field", {{"object", "nozzle"}, {"values", {{"positionX", 0.6}, {"positionY", 0.5}}}, {"gesture", "g2"}});
  Post("/api/undo", json::object());
  EXPECT_EQ(live->Text(), first);
  Post("/api/undo", json::object());
  EXPECT_EQ(live->Text(), original);
  Post("/api/field", {{"object", "nozzle"}, {"values", {{"fileName", "x.png"}}}}, 400);
}

// A change of the file under unsaved edits waits for the page's choice;
// either choice keeps the other version reachable (the file, or an undo).
TEST_F(ObjectEditsTest, AChangeOnTheDiskUnderUnsavedEditsIsOffered) {
  // Each pass rewrites the file and opens it again, so the second choice does not start from the
  // outcome of the first.
  for (const bool keepDisk : {false, true}) {
    WriteFile(path, ExampleText("fountain.xml"));
    Open();
    Post("/api/field", {{"object", "water"}, {"key", "gravity"}, {"value", -3}});
    const std::string edited = live->Text();
    // The edit to -3 is unsaved, so the file still says 8. The 11 is the length of the attribute
    // being replaced, quotes included.
    WriteFile(path, ReadFile(path).replace(ReadFile(path).find("gravity=\"8\""), 11, "gravity=\"12\""));
    // Called by hand, since no server is here to look at the file periodically.
    live->CheckDisk();
    EXPECT_TRUE(live->Summary()["diskOffered"]);
    EXPECT_EQ(live->Text(), edited);
    EXPECT_EQ(Post("/api/save", json::object(), 409)["diskOffered"], true);
    Post("/api/keep", {{"keep", keepDisk ? "disk" : "page"}});
    EXPECT_FALSE(live->Summary()["diskOffered"]);
    if (keepDisk) {
      EXPECT_NE(live->Text().find("gravity=\"12\""), std::string::npos);
      Post("/api/undo", json::object());
      EXPECT_EQ(live->Text(), edited);
    } else {
      EXPECT_EQ(live->Text(), edited);
      // Having chosen the page's version, a plain save may now overwrite the changed file; before
      // the choice the same request got 409.
      Post("/api/save", json::object());
      EXPECT_EQ(ReadFile(path), edited);
    }
    // The choice has been made and nothing is on offer any more, so a second one is refused.
    Post("/api/keep", {{"keep", "disk"}}, 400);
  }
}

// A file that does not load opens empty with its problem; its text is
// served to be mended and applied.
TEST_F(ObjectEditsTest, AnUnloadableFileOpensAndIsMendedFromItsText) {
  const std::string good = ExampleText("fountain.xml");
  std::string broken = good;
  // Puts a width that is not a number into the scene's opening tag; the 7 covers the tag name with
  // its bracket and trailing space.
  broken.replace(broken.find("<scene "), 7, "<scene width=\"x\" ");
  WriteFile(path, broken);
  Open();
  EXPECT_TRUE(Names().empty());
  EXPECT_NE(live->Summary()["diskProblem"].get<std::string>().find("fountain.xml:"), std::string::npos);
  const json source = json::parse(api->Get("/api/source", {}).body);
  EXPECT_EQ(source["text"], broken);
  EXPECT_FALSE(source["loads"]);
  EXPECT_NE(Post("/api/source", {{"text", broken}}, 400)["error"].get<std::string>().find(":"), std::string::npos);
  Post("/api/source", {{"text", good}});
  EXPECT_EQ(Names(), (std::vector<std::string>{"nozzle", "water"}));
  // Applying good text mends only the scene in memory. The file still holds the broken text, so
  // saving over it needs an explicit replace.
  EXPECT_EQ(Post("/api/save", json::object(), 409)["unloadable"], true);
  Post("/api/save", {{"replace", true}});
  EXPECT_EQ(ReadFile(path), live->Text());
}

// A file name that names no image is reported; mended, the report goes.
TEST_F(ObjectEditsTest, AMendedImageNameClearsItsProblem) {
  WriteFile(path, ExampleText("mask.xml"));
  Open();
  std::string shape;
  const json summary = live->Summary();
  for (const json& o : summary["objects"]) {
    if (o["type"] == "MaskShape") shape = o["name"];
  }
  ASSERT_FALSE(shape.empty());
  // A missing image is accepted with status 200 and listed as a problem, unlike a sprite path that
  // leaves the folder, which is refused.
  Post("/api/field", {{"object", shape}, {"key", "fileName"}, {"value", "nothing-here.png"}});
  EXPECT_EQ(live->Summary()["imageProblems"].size(), 1u);
  Post("/api/field", {{"object", shape}, {"key", "fileName"}, {"value", "heart.png"}});
  EXPECT_TRUE(live->Summary()["imageProblems"].empty());
}

TEST_F(ObjectEditsTest, DraftsAreSmallerPicturesOfTheSameScene) {
  Open();
  std::string full, half, quarter;
  ApiError error;
  ASSERT_TRUE(live->Frame(50, 1, &full, &error));
  ASSERT_TRUE(live->Frame(50, 2, &half, &error));
  ASSERT_TRUE(live->Frame(50, 4, &quarter, &error));
  // The draft number divides both sides, so the pixel count falls by its square: a 480 by 320
  // frame becomes 240 by 160 at 2, a quarter of the pixels, and 120 by 80 at 4, a sixteenth.
  EXPECT_EQ(Pixels(half).size() * 4, Pixels(full).size());
  EXPECT_EQ(Pixels(quarter).size() * 16, Pixels(full).size());
  // A divisor of 3 is refused rather than rounded to a neighbouring size.
  EXPECT_FALSE(live->Frame(50, 3, &full, &error));
  EXPECT_EQ(api->Get("/api/frame", {{"n", "50"}, {"draft", "x"}}).status, 400);
}

}  // namespace
}  // namespace motes::host
