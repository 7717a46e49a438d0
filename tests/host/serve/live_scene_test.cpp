#include "host/serve/live_scene.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/io/output_file.h"
#include "tests/host/serve/serve_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::ExampleText;
using testing::Pixels;
using testing::ReadFile;
using testing::RenderInOrder;
using testing::TempFolder;
using testing::WriteFile;

class LiveSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error(); }
  TempFolder dir;
  ModuleLoader module;
};

// Whatever order the page asks for frames in (playing on, dropping a few
// to keep time, jumping back, scrubbing), each is the frame a render from
// the start draws; the edge-reading example included.
TEST_F(LiveSceneTest, FramesInAnyOrderAreTheFramesOfARenderFromTheStart) {
  for (const char* example : {"fountain.xml", "edges.xml", "snow.xml", "path.xml"}) {
    const std::string path = dir / example;
    WriteFile(path, ExampleText(example));
    const auto reference = RenderInOrder(module, path, 70);
    ASSERT_EQ(reference.size(), 71u) << example;
    LiveScene live(module, path);
    std::string error;
    ASSERT_TRUE(live.Open(&error)) << error;
    for (const int32_t f : {50, 51, 52, 55, 63, 64, 10, 70, 69, 0, 0, 40}) {
      std::string png;
      ApiError failure;
      ASSERT_TRUE(live.Frame(f, &png, &failure)) << failure.message;
      ASSERT_EQ(Pixels(png), reference[static_cast<std::size_t>(f)]) << example << " frame " << f;
    }
    // Only the first seek began at the start. Playing on and short jumps
    // went on from where the objects stood; 10, 70, 69, 0 and 40 began at
    // the checkpoint the frames before had left nearest below them (0
    // again is the frame already shown).
    EXPECT_EQ(live.SeekCounts().restarts, 1) << example;
    EXPECT_EQ(live.SeekCounts().restored, 5) << example;
  }
}

// An edit shows at once, and undo brings back the very frames and text of
// before; the saved text loads to the same objects (the page shows what
// the file renders).
TEST_F(LiveSceneTest, AnEditShowsAtOnceAndUndoBringsBackTheSameFrames) {
  const std::string path = dir / "fountain.xml";
  WriteFile(path, ExampleText("fountain.xml"));
  LiveScene live(module, path);
  std::string error, before, after, png;
  ApiError failure;
  ASSERT_TRUE(live.Open(&error)) << error;
  const std::string original = live.Text();
  ASSERT_TRUE(live.Frame(40, &before, &failure));
  ASSERT_TRUE(live.SetField("water", "gravity", -3.0, &failure)) << failure.message;
  EXPECT_TRUE(live.Dirty());
  ASSERT_TRUE(live.Frame(40, &after, &failure));
  EXPECT_NE(Pixels(after), Pixels(before));
  ASSERT_TRUE(live.SetTrack("water", "colorOverLife",
                            {{{"t", 0}, {"v", {255, 0, 0, 255}}}, {{"t", 1}, {"v", {0, 0, 255, 0}}}}, &failure))
      << failure.message;
  const std::string edited = live.Text();
  EXPECT_NE(edited.find("r=\"255\" g=\"0\" b=\"0\""), std::string::npos) << edited;
  ASSERT_TRUE(live.Frame(40, &png, &failure));
  const auto editedFrame = Pixels(png);

  // What Save would write renders what the page shows.
  const std::string copy = dir / "copy.xml";
  WriteFile(copy, edited);
  EXPECT_EQ(RenderInOrder(module, copy, 40).back(), editedFrame);

  ASSERT_TRUE(live.Undo(&failure));
  ASSERT_TRUE(live.Undo(&failure));
  EXPECT_EQ(live.Text(), original);
  EXPECT_FALSE(live.Dirty());
  ASSERT_TRUE(live.Frame(40, &png, &failure));
  EXPECT_EQ(Pixels(png), Pixels(before));
  EXPECT_FALSE(live.Undo(&failure));
  EXPECT_EQ(failure.status, 400);
  ASSERT_TRUE(live.Redo(&failure));
  ASSERT_TRUE(live.Redo(&failure));
  EXPECT_EQ(live.Text(), edited);
}

// An edit of one effect re-simulates that effect alone while it draws the
// random numbers it drew before (a colour, a gravity), keeping the other
// effect's checkpoints; one that changes its draws (a rate) drops them
// from where they part. Either way every frame is the frame a render of
// the edited scene from its start draws.
TEST_F(LiveSceneTest, AnEditKeepsTheCheckpointsOfWhatItCannotChange) {
  std::string text = ExampleText("fountain.xml");
  // A second fountain of its own shape after the first.
  const std::size_t first = text.find("<object");
  const std::string objects = text.substr(first, text.rfind("</scene>") - first);
  std::string second = objects;
  for (const auto& [from, to] : {std::pair{"name=\"nozzle\"", "name=\"jet\""},
                                 {"shape=\"nozzle\"", "shape=\"jet\""},
                                 {"name=\"water\"", "name=\"spray\""},
                                 {"positionX=\"0.5\"", "positionX=\"0.25\""}}) {
    second.replace(second.find(from), std::strlen(from), to);
  }
  text.insert(text.rfind("</scene>"), second);
  const std::string path = dir / "two.xml";
  WriteFile(path, text);
  LiveScene live(module, path);
  std::string error, png;
  ApiError failure;
  ASSERT_TRUE(live.Open(&error)) << error;
  ASSERT_TRUE(live.Frame(80, &png, &failure)) << failure.message;

  struct Edit {
    const char* object;
    const char* key;
    double value;
    bool keeps;
  };
  const Edit edits[] = {{"water", "gravity", 3, true},
                        {"spray", "size", 30, true},
                        {"jet", "emissionAngle", 20, true},
                        {"water", "particlesPerEmission", 9, false}};
  for (const Edit& e : edits) {
    const int64_t kept = live.EditsKept();
    const int64_t restarts = live.SeekCounts().restarts;
    ASSERT_TRUE(live.SetField(e.object, e.key, e.value, &failure)) << failure.message;
    ASSERT_TRUE(live.Frame(80, &png, &failure)) << failure.message;
    const std::string copy = dir / "copy.xml";
    WriteFile(copy, live.Text());
    EXPECT_EQ(Pixels(png), RenderInOrder(module, copy, 80).back()) << e.object << " " << e.key;
    EXPECT_EQ(live.EditsKept(), kept + 1) << e.object << " " << e.key;
    // Kept: frame 80 began at a checkpoint, not at the start.
    if (e.keeps) {
      EXPECT_EQ(live.SeekCounts().restarts, restarts) << e.object << " " << e.key;
    }
    for (const int32_t f : {10, 50, 79}) {
      ASSERT_TRUE(live.Frame(f, &png, &failure));
      EXPECT_EQ(Pixels(png), RenderInOrder(module, copy, f).back()) << e.key << " frame " << f;
    }
    ASSERT_TRUE(live.Frame(80, &png, &failure));
  }
}

// Every copy of the scene (the one an undo builds beside the live one)
// takes its images from one cache within one budget: an undo decodes
// nothing again, and a budget that holds the scene's images once is
// enough for edits and undo alike.
TEST_F(LiveSceneTest, CopiesOfTheSceneShareOneDecodeBudget) {
  const std::string path = dir / "mask.xml";
  WriteFile(path, ExampleText("mask.xml"));
  int64_t once = 0;
  {
    LiveScene probe(module, path);
    std::string error;
    ASSERT_TRUE(probe.Open(&error)) << error;
    once = probe.Images().Used();
    ASSERT_GT(once, 0);
  }
  LiveScene live(module, path, once);
  std::string error;
  ASSERT_TRUE(live.Open(&error)) << error;
  const int64_t decodes = live.Images().Decodes();
  ApiError failure;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(live.SetField("heart", "width", 0.5 + 0.1 * i, &failure)) << failure.message;
    ASSERT_TRUE(live.Undo(&failure)) << failure.message;
    ASSERT_TRUE(live.Redo(&failure)) << failure.message;
  }
  EXPECT_EQ(live.Images().Decodes(), decodes);
  EXPECT_LE(live.Images().Used(), once);
  EXPECT_TRUE(live.Summary()["imageProblems"].empty()) << live.Summary()["imageProblems"].dump();
}

// Save never replaces bytes it has not seen. Another program saves the
// file (a new file renamed over it, as editors do) at a random moment
// around each of 40 saves: whichever lands first, its bytes end on the
// disk, and a save that met them answers 409 and loads them.
TEST_F(LiveSceneTest, SaveNeverReplacesAWriteItHasNotSeen) {
  const std::string path = dir / "fountain.xml";
  const std::string original = ExampleText("fountain.xml");
  WriteFile(path, original);
  LiveScene live(module, path);
  std::string error;
  ASSERT_TRUE(live.Open(&error)) << error;
  std::mt19937 random(7);
  int conflicts = 0;
  for (int round = 0; round < 40; ++round) {
    ApiError failure;
    ASSERT_TRUE(live.SetField("water", "speed", 60 + round, &failure)) << failure.message;
    std::string theirs = original;
    theirs.replace(theirs.find("gravity=\"8\""), 11, "gravity=\"" + std::to_string(round + 10) + "\"");
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
    std::thread writer([&] {
      std::this_thread::sleep_for(delay);
      const std::string temporary = dir / "other.tmp";
      WriteFile(temporary, theirs);
      std::rename(temporary.c_str(), path.c_str());
    });
    const bool saved = live.Save(&failure);
    writer.join();
    EXPECT_TRUE(ReadFile(path) == theirs) << "round " << round << (saved ? ": the save's 200 replaced it" : "");
    if (!saved) {
      ++conflicts;
      EXPECT_EQ(failure.status, 409) << failure.message;
    }
    // Whatever the save met, the scene follows the file again once the
    // page chooses the file over its unsaved edits.
    live.CheckDisk();
    if (live.Summary()["diskOffered"] == true) {
      ASSERT_TRUE(live.Keep(true, &failure)) << failure.message;
    }
    EXPECT_FALSE(Contains(live.Text(), "speed=\"" + std::to_string(60 + round) + "\"")) << round;
  }
  EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"fountain.xml"});

  // What a save killed part way left is removed by the next save; a live
  // writer's temporary is its own.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string killed = OutputFile::TemporaryName("fountain.xml", gone, 1);
  const std::string running = OutputFile::TemporaryName("fountain.xml", 1, 2);
  WriteFile(dir / killed, "half a scene");
  WriteFile(dir / running, "half a scene");
  ApiError failure;
  ASSERT_TRUE(live.SetField("water", "speed", 5, &failure)) << failure.message;
  ASSERT_TRUE(live.Save(&failure)) << failure.message;
  EXPECT_EQ(testing::FilesIn(dir.Path()), (std::vector<std::string>{running, "fountain.xml"}));
}

// A file that does not load (a comment half typed in an editor) is the
// user's work: Save refuses it (409, "unloadable") until the page chooses
// to replace it.
TEST_F(LiveSceneTest, SaveReplacesAnUnloadableFileOnlyWhenAskedTo) {
  const std::string path = dir / "fountain.xml";
  WriteFile(path, ExampleText("fountain.xml"));
  LiveScene live(module, path);
  std::string error;
  ASSERT_TRUE(live.Open(&error)) << error;
  ApiError failure;
  ASSERT_TRUE(live.SetField("water", "speed", 90, &failure)) << failure.message;
  const std::string halfTyped = ReadFile(path) + "<!-- the comment I was writi";
  WriteFile(path, halfTyped);
  // Seen by the watcher first, or only by the save itself: refused either way.
  for (const bool watched : {false, true}) {
    if (watched) live.CheckDisk();
    bool unloadable = false;
    EXPECT_FALSE(live.Save(false, &failure, &unloadable)) << watched;
    EXPECT_EQ(failure.status, 409);
    EXPECT_EQ(ReadFile(path), halfTyped) << watched;
    EXPECT_TRUE(live.Dirty());
    if (watched) {
      EXPECT_TRUE(unloadable);
      EXPECT_TRUE(Contains(failure.message, "does not load")) << failure.message;
    }
  }
  bool unloadable = false;
  ASSERT_TRUE(live.Save(true, &failure, &unloadable)) << failure.message;
  EXPECT_EQ(ReadFile(path), live.Text());
  EXPECT_FALSE(live.Dirty());
}

}  // namespace
}  // namespace motes::host
