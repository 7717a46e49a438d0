// The motes program as a user runs it: command lines, exit statuses,
// messages, and what is (and is not) left in the output folder.
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/io/output_folder_lock.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::TypeBuilt;
using testing::WriteFile;

// Runs the built motes program on one command line after another and checks its exit status, its
// two output streams and the files it leaves. Status 2 stands for a mistake in the command line or
// the scene, 1 for a failure such as output that cannot be written, a module that does not load or
// images out of balance. Most tests go through RunMotes; the one for full disks needs a shell's
// redirections, and the one for interrupts needs the process id of a running child. Tests that
// write files do so in a TempFolder of their own, so they can run in any order.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliTest, HelpDescribesEveryCommand) {
  const auto help = RunMotes({"--help"});
  EXPECT_EQ(help.status, 0);
  // These are looked for with their arguments, as the general help prints them; the second list
  // holds bare command names, which are run.
  for (const char* command : {"types", "new TYPE", "describe TYPE", "check SCENE", "render SCENE -o DIR",
                              "resave IN OUT", "sheet SCENE -o FILE", "make-images DIR", "--version"}) {
    EXPECT_TRUE(Contains(help.out, command)) << command;
  }
  for (const char* command : {"types", "new", "describe", "check", "render", "resave", "sheet", "make-images"}) {
    const auto one = RunMotes({command, "--help"});
    EXPECT_EQ(one.status, 0) << command;
    EXPECT_TRUE(Contains(one.out, std::string("usage: motes ") + command)) << one.out;
    // Both ways to ask for a command's help must print the same text.
    EXPECT_EQ(RunMotes({"help", command}).out, one.out);
  }
  const auto render = RunMotes({"render", "--help"}).out;
  EXPECT_TRUE(Contains(render, "--frames A-B"));
  EXPECT_TRUE(Contains(render, "alpha composited")) << "the help says when frames are transparent";
  const auto made = RunMotes({"new", "--help"}).out;
  // The line break right after the name shows that a built type carries no remark, unlike
  // UnbuiltEffect below.
  EXPECT_TRUE(Contains(made, "FlareEffect\n"));
  // With another module the same help lists that module's types, so the list cannot be a fixed
  // text.
  EXPECT_TRUE(Contains(RunMotes({"--module", testing::BuildDir() + "/libmotes_faulty_module.so", "new", "--help"}).out,
                       "UnbuiltEffect  (announced but not built)"));
  for (const char* preset : {"fireworks", "smoke", "rain", "snow", "sparkles"}) EXPECT_TRUE(Contains(made, preset));
}

TEST(CliTest, TypesListsTheAnnouncedTypesInOrderAndMarksTheUnbuilt) {
  const auto r = RunMotes({"types"});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so a type added, renamed or moved in the module has to be
  // changed here too.
  EXPECT_EQ(r.out,
            "shape PathShape\nshape PointShape\nshape RectShape\nshape MaskShape\nshape CircleShape\n"
            "effect SpriteParticleEffect\neffect TrailEffect\neffect ParticleEffect\n"
            "effect SparkEffect\neffect SmokeEffect\neffect FlareEffect\n");
  // A module that announces a type it does not build.
  const auto faulty = RunMotes({"types", "--module", testing::BuildDir() + "/libmotes_faulty_module.so"});
  EXPECT_EQ(faulty.out, "shape LeakyShape\nshape TwiceShape\neffect UnbuiltEffect  (announced but not built)\n");
  const auto json = RunMotes({"types", "--json", "--module", testing::BuildDir() + "/libmotes_faulty_module.so"});
  // The path is joined in as it is, without JSON escapes, so this holds for a build folder whose
  // name has no quotes or backslashes. Unlike the text form, the JSON marks built types as well as
  // unbuilt ones.
  EXPECT_EQ(json.out, "{\"module\":\"" + testing::BuildDir() +
                          "/libmotes_faulty_module.so\",\"version\":1000,"
                          "\"types\":[{\"family\":\"shape\",\"name\":\"LeakyShape\",\"built\":true},"
                          "{\"family\":\"shape\",\"name\":\"TwiceShape\",\"built\":true},"
                          "{\"family\":\"effect\",\"name\":\"UnbuiltEffect\",\"built\":false}]}\n");
}

// What describe prints is learned from the module; the host adds units,
// ranges and meanings.
TEST(CliTest, DescribeShowsEveryElementWithKindDefaultUnitRangeAndMeaning) {
  const auto circle = RunMotes({"describe", "CircleShape"});
  EXPECT_EQ(circle.status, 0) << circle.err;
  // rfind from position 0 can match only at the start, which makes this a test for a prefix.
  EXPECT_TRUE(circle.out.rfind("shape CircleShape\n", 0) == 0) << circle.out;
  for (const char* part : {"<shapeBase>", "<shapeElement>", "  radius", "frame widths", "count", "useful: 1 or more",
                           "positionTrack", "countTrack", "over time (seconds)", "key t x y tx ty ax ay"}) {
    EXPECT_TRUE(Contains(circle.out, part)) << part << "\n" << circle.out;
  }
  const auto path = RunMotes({"describe", "PathShape"});
  EXPECT_TRUE(Contains(path.out, "<point>, one per item")) << path.out;
  EXPECT_TRUE(Contains(path.out, "pointX")) << path.out;
  if (TypeBuilt("ParticleEffect")) {
    const auto effect = RunMotes({"describe", "ParticleEffect"});
    EXPECT_EQ(effect.status, 0) << effect.err;
    // The entry for lifetime includes the padding between the table's columns, so a change of
    // column widths fails here as well as a changed kind, default or unit.
    for (const char* part : {"<fileReference>, one per item", "imagePath", "resourceName", "secondImagePath",
                             "lifetime                  whole number  100       frames; useful: 1 or more",
                             "colorOverLife", "over life (0 to 1)", "key t r g b a"}) {
      EXPECT_TRUE(Contains(effect.out, part)) << part << "\n" << effect.out;
    }
    EXPECT_FALSE(Contains(effect.out, "read only")) << "file names are set by scenes";
  }
  if (TypeBuilt("MaskShape")) {
    EXPECT_FALSE(Contains(RunMotes({"describe", "MaskShape"}).out, "read only"));
  }
  // In order: no type, an unknown one, one announced but not built, two at once, and --markdown
  // together with a type, though --markdown alone is accepted.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"describe"},
           {"describe", "NoSuchType"},
           {"--module", testing::BuildDir() + "/libmotes_faulty_module.so", "describe", "UnbuiltEffect"},
           {"describe", "A", "B"},
           {"describe", "--markdown", "PathShape"}}) {
    const auto r = RunMotes(bad);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_TRUE(Contains(RunMotes({"describe", "CircleShap"}).err, "did you mean 'CircleShape'?"));
}

TEST(CliTest, BadCommandLinesExitWithTwo) {
  // The empty list is motes with no command at all. The rest lack an argument, have one too many,
  // name something unknown, or give a value out of form, such as the backward range 5-2 or a
  // negative seed.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"paint"},
      {"types", "extra"},
      {"new"},
      {"new", "NoSuchType"},
      {"--module", testing::BuildDir() + "/libmotes_faulty_module.so", "new", "UnbuiltEffect"},
      {"render"},
      {"render", "scene.xml"},
      {"render", "scene.xml", "-o"},
      {"render", "scene.xml", "-o", "out", "--frames", "5-2"},
      {"render", "scene.xml", "-o", "out", "--frames", "x"},
      {"render", "scene.xml", "-o", "out", "--seed", "-3"},
      {"render", "scene.xml", "-o", "out", "--fast"},
      {"resave", "in.xml"},
      {"--module"},
  };
  for (const auto& args : cases) {
    const auto r = RunMotes(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_FALSE(r.err.empty()) << line;
  }
  // A module that is not there is a mistake on the command line; one that
  // does not load is a failure.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"types", "--module", "/no/such/libmotes.so"}, {"--module=/no/such/libmotes.so", "types"}}) {
    // The two rows also cover both spellings of the option: after the command with a space, and
    // before it with an equals sign.
    const auto module = RunMotes(args);
    EXPECT_EQ(module.status, 2);
    EXPECT_TRUE(Contains(module.err, "/no/such/libmotes.so: no such file")) << module.err;
  }
  TempFolder dir;
  WriteFile(dir / "libfake.so", "not a library");
  const auto fake = RunMotes({"types", "--module", dir / "libfake.so"});
  // The file exists, so the command line is right and the status is 1, not the 2 of a missing
  // module.
  EXPECT_EQ(fake.status, 1);
  EXPECT_TRUE(Contains(fake.err, "cannot open module")) << fake.err;
}

TEST(CliTest, MistypedCommandsAndOptionsGetADidYouMean) {
  // The first row compares the message from its "motes:" prefix on, the others only the part that
  // matters. "--frame" shows that a shortened option is refused with a suggestion, not taken as
  // "--frames".
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"rendr", "x.xml"}, "motes: unknown command 'rendr'; did you mean 'render'?"},
      {{"chek"}, "did you mean 'check'?"},
      {{"--verison"}, "unknown option '--verison'; did you mean '--version'?"},
      {{"render", "x.xml", "-o", "out", "--frame", "3"}, "unknown option '--frame'; did you mean '--frames'?"},
      {{"help", "resav"}, "did you mean 'resave'?"},
  };
  for (const auto& [args, message] : cases) {
    const auto r = RunMotes(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
  }
}

TEST(CliTest, VersionNamesTheHostBuildAndTheModule) {
  const auto r = RunMotes({"--version"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the fixed parts of the answer are compared, since the host's version and commit change
  // from build to build.
  EXPECT_EQ(r.out.rfind("motes ", 0), 0u) << r.out;
  EXPECT_TRUE(Contains(r.out, "(commit ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "libmotes.so: plug-in interface version 1000")) << r.out;
}

// A full disk must not turn into a file of 0 bytes and exit 0, and the one
// line that says so names the system's own cause, whichever command wrote
// and however far it got.
TEST(CliTest, OutputThatCannotBeWrittenFailsWithOneNamingTheCause) {
  // Linux's /dev/full accepts being opened but fails every write for lack of space, so a full disk
  // can be had without filling one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  struct Case {
    std::string args;
    std::string limit;  // shell commands run before, in the same shell
    std::string output;
    std::string cause;
  };
  const std::string full = "no space left on device";
  // The commands differ in how they write: short text, a long document, a scene resaved to "-",
  // and frames streamed to "-". The render turns off sheet and preview, so the frames are its only
  // output.
  const Case cases[] = {
      {"new PointShape", "", "/dev/full", full},
      {"types", "", "/dev/full", full},
      {"describe ParticleEffect", "", "/dev/full", full},
      {"describe --markdown", "", "/dev/full", full},
      {"check " + testing::ShellQuote(scene), "", "/dev/full", full},
      {"resave " + testing::ShellQuote(scene) + " -", "", "/dev/full", full},
      {"render " + testing::ShellQuote(scene) + " -o - --frames 0-2 --no-sheet --no-preview", "", "/dev/full", full},
      // A file-size limit stops the writes part of the way, with a cause of
      // its own.
      {"describe --markdown", "trap '' XFSZ; ulimit -f 1; ", dir / "cut.md", "file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit + c.args);
    // The limit and motes share one shell, because ulimit and trap act on that shell and what it
    // starts. With XFSZ ignored, which a started program inherits, a write past the limit returns
    // an error; otherwise the signal would end the program before it could print the cause.
    const std::string command = c.limit + testing::ShellQuote(testing::BuildDir() + "/motes") + " " + c.args + " >" +
                                testing::ShellQuote(c.output) + " 2>" + testing::ShellQuote(dir / "err");
    const int raw = std::system(command.c_str());
    // std::system returns a packed wait status: the exit status may be read only once WIFEXITED
    // says there is one.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    const std::string err = ReadFile(dir / "err");
    // Two wordings are accepted for what failed, but the cause must follow directly and end the
    // line.
    EXPECT_TRUE(Contains(err, "standard output: " + c.cause + "\n") || Contains(err, "cannot write: " + c.cause + "\n"))
        << err;
    // One line break means one message: a failure noticed again at a later write or at the closing
    // flush must not be told twice.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// One scene that must be refused. The message follows the file's path directly, so it starts with
// a colon and, in these rows, the line number. faultyModule comes last with a default, so that
// most rows can leave it out.
struct BadScene {
  const char* name;
  const char* text;
  const char* message;  // after "FILE"
  // Read with the test module that announces a type it does not build.
  bool faultyModule = false;
};

TEST(CliTest, BadScenesExitWithTwoNameFileAndLineAndWriteNothing) {
  TempFolder dir;
  const BadScene cases[] = {
      {"malformed.xml", "<scene>\n<object type=\"PointShape\" name=\"a\">\n</scene>\n", ":3: malformed XML"},
      {"width.xml", "<scene\n  width=\"wide\"/>", ":1: attribute width=\"wide\""},
      {"type.xml", "<scene>\n  <object type=\"Fog\" name=\"a\"/>\n</scene>", ":2: unknown type 'Fog'"},
      {"unbuilt.xml", "<scene>\n  <object type=\"UnbuiltEffect\" name=\"a\" shape=\"b\"/>\n</scene>",
       ":2: type 'UnbuiltEffect' is announced but not built", true},
      {"picture.xml", "<scene backgroundImage=\"hills.png\"/>", ":1: background image 'hills.png'"},
      {"duplicate.xml",
       "<scene>\n  <object type=\"PointShape\" name=\"a\"/>\n  <object type=\"RectShape\" name=\"a\"/>\n</scene>",
       ":3: duplicate object name 'a' (first used on line 2)"},
      {"noshape.xml", "<scene>\n  <object type=\"ParticleEffect\" name=\"e\" shape=\"sky\"/>\n</scene>",
       ":2: effect 'e': no object named 'sky' for its shape"},
      {"effectshape.xml",
       "<scene>\n  <object type=\"PointShape\" name=\"p\"/>\n  <object type=\"ParticleEffect\" name=\"e\" "
       "shape=\"p\"/>\n  <object type=\"ParticleEffect\" name=\"f\" shape=\"e\"/>\n</scene>",
       ":4: effect 'f': 'e' (line 3) is an effect, not an emitter shape"},
  };
  for (const BadScene& c : cases) {
    const std::string scene = dir / c.name;
    WriteFile(scene, c.text);
    // One path serves as the render's folder and then as the resave's file. The check after the
    // render shows it absent, so the check after the resave speaks for the resave alone.
    const std::string out = dir / (std::string(c.name) + ".out");
    std::vector<std::string> module;
    if (c.faultyModule) module = {"--module", testing::BuildDir() + "/libmotes_faulty_module.so"};
    std::vector<std::string> args = {"render", scene, "-o", out};
    args.insert(args.end(), module.begin(), module.end());
    const auto render = RunMotes(args);
    EXPECT_EQ(render.status, 2) << c.name << "\n" << render.err;
    EXPECT_TRUE(Contains(render.err, scene + c.message)) << render.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name << ": nothing is written for a bad document";
    // The same document must be refused with the same message by resave, though it draws nothing.
    args = {"resave", scene, out};
    args.insert(args.end(), module.begin(), module.end());
    const auto resave = RunMotes(args);
    EXPECT_EQ(resave.status, 2) << c.name;
    EXPECT_TRUE(Contains(resave.err, scene + c.message)) << resave.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  const auto missing = RunMotes({"render", dir / "none.xml", "-o", dir / "o"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, dir / "none.xml" + ": no such file")) << missing.err;
  // A folder given as the scene gets a message of its own, not the one for a missing file.
  const auto folder = RunMotes({"render", dir.Path().string(), "-o", dir / "o"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_TRUE(Contains(folder.err, "is a folder")) << folder.err;
  WriteFile(dir / "short.xml", "<scene end=\"9\"/>");
  // end="9" allows frames 0 to 9, so 5-10 is too long by one frame. It is refused as a whole, not
  // cut down to 5-9.
  const auto range = RunMotes({"render", dir / "short.xml", "-o", dir / "o", "--frames", "5-10"});
  EXPECT_EQ(range.status, 2);
  EXPECT_TRUE(Contains(range.err, "frames 5-10 are not within the scene's frames 0-9")) << range.err;
  // Covers the three runs above, which were all given this folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "o"));
}

TEST(CliTest, ABackgroundOnlySceneRendersFramesSheetAndPreview) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"40\" height=\"30\" end=\"4\" background=\"#336699\"/>");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The end frame is drawn too: end="4" gives the five frames 0 to 4, and the sheet and the
  // preview follow.
  EXPECT_EQ(FilesIn(dir / "out"),
            (std::vector<std::string>{"frame_00000.png", "frame_00001.png", "frame_00002.png", "frame_00003.png",
                                      "frame_00004.png", "preview.webp", "sheet.png"}));
  EXPECT_TRUE(Contains(r.out, "5 frames (0-4)")) << r.out;
  EXPECT_TRUE(Contains(r.out, "0 particles alive at frame 4")) << r.out;
  EXPECT_TRUE(Contains(r.out, dir / "out/sheet.png"));
  EXPECT_TRUE(r.err.empty()) << "no progress bar when stderr is not a terminal: " << r.err;
  const std::string webp = ReadFile(dir / "out/preview.webp");
  // Asserted, because substr throws when it is asked to start beyond the end of a short file.
  ASSERT_GT(webp.size(), 30u);
  // A WebP file starts with "RIFF", four bytes of length, and "WEBP" from byte 8 on.
  EXPECT_EQ(webp.substr(0, 4), "RIFF");
  EXPECT_EQ(webp.substr(8, 4), "WEBP");
}

TEST(CliTest, AFrameThatCannotBeWrittenFailsWithOneAndLeavesNoPartialFile) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"3\"/>");
  // A folder in the place of frame 2 makes its rename fail.
  std::filesystem::create_directories(dir / "out/frame_00002.png/x");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "frame_00002.png")) << r.err;
  // frame_00002.png is the folder made above, still in place. Frame 3, the sheet, the preview and
  // any temporary file must be absent, so the run ends at the failure with only the frames before
  // it.
  EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"frame_00000.png", "frame_00001.png", "frame_00002.png"}));
  // The output folder under a file cannot be made.
  WriteFile(dir / "file", "x");
  // "file" is an ordinary file, so no folder can be made below it.
  const auto blocked = RunMotes({"render", dir / "plain.xml", "-o", dir / "file/out"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_TRUE(Contains(blocked.err, "cannot create the output folder")) << blocked.err;
  // Nor can a resave under a file; nothing is left, and the message names
  // OUT, not a temporary file.
  const auto resave = RunMotes({"resave", dir / "plain.xml", dir / "file/out.xml"});
  EXPECT_EQ(resave.status, 1);
  EXPECT_TRUE(Contains(resave.err, dir / "file/out.xml")) << resave.err;
  EXPECT_FALSE(Contains(resave.err, ".part")) << resave.err;
  // An existing folder in the place of OUT fails only once the finished text is to take that name,
  // so a temporary file could be left or named.
  std::filesystem::create_directories(dir / "taken.xml");
  const auto onFolder = RunMotes({"resave", dir / "plain.xml", dir / "taken.xml"});
  EXPECT_EQ(onFolder.status, 1);
  EXPECT_FALSE(Contains(onFolder.err, ".part")) << onFolder.err;
  // The list holds just what the test and its renders put there, which rules out a leftover beside
  // any of the targets.
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"file", "out", "plain.xml", "taken.xml"}));
}

// examples/media is what make-images draws today, every file and pixel of
// it (so the examples carry no picture from elsewhere), and its backdrops
// and masks are the examples' frame size: nothing is stretched.
TEST(CliTest, MakeImagesWritesTheCommittedMedia) {
  TempFolder dir;
  const auto r = RunMotes({"make-images", dir / "img"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string media = testing::ExamplesDir() + "/media";
  const auto files = FilesIn(dir / "img");
  // The names are compared as whole lists, so a file too many in either folder fails; the loop
  // below then needs to go through only one of them.
  EXPECT_EQ(FilesIn(media), files) << "examples/media holds other files than make-images writes";
  for (const std::string& name : files) {
    // Decoded pixels are compared, not file bytes, so a different compression of the same picture
    // passes. An empty answer is refused first, since two empty ones would count as equal.
    const std::string made = testing::PixelsOfFile(dir / "img/" + name);
    EXPECT_FALSE(made.empty()) << name;
    // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole pictures; the message
    // gives the command that renews them.
    EXPECT_TRUE(made == testing::PixelsOfFile(media + "/" + name))
        << "examples/media/" << name << " is out of date: motes make-images examples/media";
  }
  for (const char* backdrop : {"night-town.png", "harbour.png", "workshop.png", "fountain-court.png", "heart.png"}) {
    // The text of PixelsOfFile starts with the size, so this prefix checks the dimensions.
    EXPECT_EQ(testing::PixelsOfFile(media + "/" + backdrop).rfind("1920x1080:", 0), 0u) << backdrop;
  }
}

TEST(CliTest, NewPrintsASceneThatRendersAndResavesUnchanged) {
  for (const char* type :
       {"PathShape", "PointShape", "RectShape", "MaskShape", "CircleShape", "SpriteParticleEffect", "ParticleEffect"}) {
    // Goes on to the next type instead of skipping the test, so one unbuilt type does not hide the
    // others.
    if (!TypeBuilt(type)) continue;
    SCOPED_TRACE(type);
    TempFolder dir;
    const auto made = RunMotes({"new", type});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(Contains(made.out, std::string("<object type=\"") + type + "\""));
    // Smaller and shorter, so the test stays quick.
    std::string text = made.out;
    // 11 is the length of width="720" and 12 that of height="480". If new printed other sizes,
    // find would return npos and replace would throw, which fails the test.
    text.replace(text.find("width=\"720\""), 11, "width=\"72\"");
    text.replace(text.find("height=\"480\""), 12, "height=\"48\"");
    WriteFile(dir / "new.xml", text);
    const auto render = RunMotes({"render", dir / "new.xml", "-o", dir / "out", "--frames", "0-3"});
    EXPECT_EQ(render.status, 0) << render.err;
    ASSERT_EQ(RunMotes({"resave", dir / "new.xml", dir / "again.xml"}).status, 0);
    // Byte for byte: new must print a scene just as resave writes it, down to indentation and the
    // order of attributes. The smaller sizes are in both texts.
    EXPECT_EQ(ReadFile(dir / "again.xml"), text);
  }
}

}  // namespace
}  // namespace motes::host

namespace motes::host {
namespace {

TEST(CliTest, ImagesAnObjectLosesOrGivesBackTwiceFailTheRunWithOne) {
  const std::string faulty = testing::BuildDir() + "/libmotes_faulty_module.so";
  TempFolder dir;
  for (const char* type : {"LeakyShape", "TwiceShape"}) {
    SCOPED_TRACE(type);
    const std::string scene = dir / (std::string(type) + ".xml");
    // The scene holds nothing but the one object, so any image counted must be that object's.
    WriteFile(scene, std::string("<scene width=\"8\" height=\"8\" end=\"1\">\n  <object type=\"") + type +
                         "\" name=\"a\"/>\n</scene>\n");
    const auto render = RunMotes({"render", scene, "-o", dir / "out", "--module", faulty});
    EXPECT_EQ(render.status, 1) << render.err;
    // Only the start of the message is compared, up to the number handed out, so the same text
    // serves both types.
    EXPECT_TRUE(Contains(render.err, scene + ": image balance: 1 images handed out")) << render.err;
    EXPECT_TRUE(render.out.empty()) << "no summary for a failed run: " << render.out;
    // Resaving draws no frames but must check the balance too, so an object's images count in
    // every command that loads it.
    const auto resave = RunMotes({"resave", scene, dir / "again.xml", "--module", faulty});
    EXPECT_EQ(resave.status, 1) << resave.err;
    EXPECT_TRUE(Contains(resave.err, "image balance")) << resave.err;
  }
}

}  // namespace
}  // namespace motes::host

namespace motes::host {
namespace {

TEST(CliTest, SpriteImagesThatFailToLoadAreBadDocuments) {
  if (!TypeBuilt("PointShape") || !TypeBuilt("ParticleEffect")) GTEST_SKIP() << "types not built yet";
  TempFolder dir;
  const std::string head =
      "<scene width=\"16\" height=\"16\" end=\"1\">\n"
      "  <object type=\"PointShape\" name=\"p\"/>\n"
      "  <object type=\"ParticleEffect\" name=\"e\" shape=\"p\">\n";
  const std::string tail = "  </object>\n</scene>\n";
  // One reference goes by file and one by built-in name, since the two are looked up in different
  // places and fail with different messages.
  struct Case {
    const char* name;
    const char* reference;
    const char* message;
  } cases[] = {
      {"file.xml", "    <fileReference imagePath=\"gone.png\" secondImagePath=\"\"/>\n",
       ":3: object 'e': image 'gone.png' ("},
      {"resource.xml", "    <fileReference resourceName=\"moon\" resourceId=\"0\"/>\n",
       ":3: object 'e': image 'moon': no built-in image of that name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / c.name, head + c.reference + tail);
    const auto r = RunMotes({"render", dir / c.name, "-o", dir / "out"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, dir / c.name + c.message)) << r.err;
    // Both cases render to the same folder, which must stay absent: images are loaded before any
    // output is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  }
  // A resource that exists is fine.
  WriteFile(dir / "dot.xml", head + "    <fileReference resourceName=\"dot\" resourceId=\"16\"/>\n" + tail);
  // The same head and tail with a name that exists must render, which shows that the refusals
  // above come from the reference and not from the scene around it.
  const auto ok = RunMotes({"render", dir / "dot.xml", "-o", dir / "out"});
  EXPECT_EQ(ok.status, 0) << ok.err;
}

}  // namespace
}  // namespace motes::host

#include <signal.h>
#include <spawn.h>

// POSIX leaves it to the program to declare this variable. It has to stand outside the namespaces:
// declared within one, it would name another variable.
extern char** environ;

namespace motes::host {
namespace {

TEST(CliTest, AnInterruptedRenderLeavesOnlyWholeFiles) {
  TempFolder dir;
  // A hundred thousand large frames, far more than can be drawn before the signal comes, so the
  // render cannot finish first.
  WriteFile(dir / "long.xml", "<scene width=\"1280\" height=\"720\" end=\"99999\" background=\"#112233\"/>");
  const std::string program = testing::BuildDir() + "/motes";
  const std::string scene = dir / "long.xml", out = dir / "out";
  // The list must end with a null pointer. It holds pointers into the strings above, which
  // therefore have to outlive the spawn.
  const char* argv[] = {program.c_str(), "render", scene.c_str(), "-o", out.c_str(), "--no-preview", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are the child's standard output and error; sent to /dev/null, they neither
  // mix with the test's own output nor block on a reader.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Spawned directly, because the test needs the process id while the program is still running.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Wait until it is writing frames, then interrupt it.
  for (int i = 0; i < 1000 && !std::filesystem::exists(out + "/frame_00002.png"); ++i) ::usleep(10000);
  ::kill(pid, SIGINT);
  int status = 0;
  // The wait above gives up after 1000 steps of 10 ms, about ten seconds, and the signal is sent
  // in any case. Reaping the child before the folder is listed makes sure that nothing is still
  // being written there.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The program has to die of the signal itself, not exit with a number of its own, so that a
  // calling shell can tell it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "ends the way an interrupt does";
  const auto files = FilesIn(out);
  EXPECT_GE(files.size(), 1u);
  for (const std::string& f : files) {
    // The folder's registration file stays (the next run out removes it):
    // removed in a signal handler it could let two runs register at once.
    if (f == OutputFolderLock::kFileName) continue;
    // A name with ".part" would be a file still being written when the signal came.
    EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    // Only frames may be left: a sheet.png would fail here too, as the run never got to its end.
    EXPECT_EQ(f.substr(0, 6), "frame_") << f;
  }
}

}  // namespace
}  // namespace motes::host
