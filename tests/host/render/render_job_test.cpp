// `motes render` as a user runs it: what it does to an output folder that
// another render uses, that a killed render left, or whose names are taken
// by links and special files; and inputs that are not regular files.
#include "host/render/render_job.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>

#include "host/io/output_file.h"
#include "host/io/output_folder_lock.h"
#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"

// POSIX leaves it to the program to declare this; posix_spawn below passes it on so that the child
// gets the test's environment.
extern char** environ;

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

// A render of a long scene in the background, output discarded.
pid_t StartLongRender(const std::string& scene, const std::string& out, std::vector<std::string> extra = {}) {
  const std::string program = testing::BuildDir() + "/motes";
  std::vector<std::string> args = {program, "render", scene, "-o", out, "--no-preview"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so that vector must be complete before this loop
  // and stay unchanged until the spawn. The null pointer after them ends the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno. The -1 makes the callers' check
  // for a positive process id fail.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Interrupts the render and reaps it, returning the raw wait status for the caller to examine. The
// id must be a real child's: kill with -1 would signal every process the user may signal, which is
// why callers check it first.
int Stop(pid_t pid) {
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(RenderJobTest, ASecondRenderIntoTheSameFolderStopsAtOnceNamingTheFirst) {
  TempFolder dir;
  // So many frames keep the first render busy for the whole test. A plain background makes all its
  // frames alike, so any of them can be compared with frame 0, and the other scene's colour would
  // stand out.
  WriteFile(dir / "long.xml", "<scene width=\"320\" height=\"240\" end=\"99999\" background=\"#112233\"/>");
  WriteFile(dir / "short.xml", "<scene width=\"320\" height=\"240\" end=\"2\" background=\"#445566\"/>");
  const std::string out = dir / "out";
  const pid_t first = StartLongRender(dir / "long.xml", out);
  ASSERT_GT(first, 0);
  // Writing frames (the folder holds its registration files and temporaries
  // before the first frame is in place).
  for (int i = 0; i < 1000 && !fs::exists(out + "/frame_00002.png"); ++i) ::usleep(10000);
  const auto started = std::chrono::steady_clock::now();
  const auto second = RunMotes({"render", dir / "short.xml", "-o", out});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Status 1 is a run that could not be carried out; unusable scenes and options end with 2 in the
  // tests below.
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_TRUE(Contains(second.err, out + ": another run is writing frames 0-99999 into this folder (pid " +
                                       std::to_string(first) + ": motes render " + dir / "long.xml"))
      << second.err;
  EXPECT_LT(seconds, 30.0) << "it does not wait for the first";
  EXPECT_TRUE(second.out.empty());
  const int status = Stop(first);
  // Ended by the signal, not by an exit of its own: it had neither finished nor failed while the
  // second run tried the folder.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the first render was still running";
  // Everything left is the first render's own, whole frames (and the
  // registration file, which the next run out removes).
  const std::string firstFrame = testing::PixelsOfFile(out + "/frame_00000.png");
  // Two empty strings would compare equal in the loop below, so the reference must hold pixels.
  ASSERT_FALSE(firstFrame.empty());
  for (const std::string& f : FilesIn(out)) {
    // An interrupted run leaves its lock file behind, so this name is expected here.
    if (f == OutputFolderLock::kFileName) continue;
    // A temporary left by either run would fail on its name.
    EXPECT_EQ(f.substr(0, 6), "frame_") << f;
    EXPECT_EQ(testing::PixelsOfFile(out + "/" + f), firstFrame) << f << " is one of the first render's whole frames";
  }
  // The folder is free again.
  const auto third = RunMotes({"render", dir / "short.xml", "-o", out, "--no-preview", "--no-sheet"});
  EXPECT_EQ(third.status, 0) << third.err;
}

TEST(RenderJobTest, ChunksOfDisjointFramesShareAFolderAndOverlapsAreRefused) {
  TempFolder dir;
  WriteFile(dir / "long.xml", "<scene width=\"64\" height=\"48\" end=\"99999\" background=\"#112233\"/>");
  const std::string out = dir / "out";
  // StartLongRender adds --no-preview, and --no-sheet is passed here, so this run claims neither
  // of the folder's two summary files and a later case may write them.
  const pid_t running = StartLongRender(dir / "long.xml", out, {"--no-sheet", "--frames", "1000-99999"});
  ASSERT_GT(running, 0);
  for (int i = 0; i < 1000 && !fs::exists(out + "/frame_01001.png"); ++i) ::usleep(10000);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The running render holds 1000-99999. Asking for 0-9 is disjoint, while 990-1000 overlaps in
  // the single frame 1000 and must be refused.
  const std::vector<Case> cases = {
      {{"--frames", "0-9", "--no-sheet", "--no-preview"}, 0, nullptr},
      {{"--frames", "990-1000", "--no-sheet", "--no-preview"},
       1,
       "another run is writing frames 1000-99999 into this folder (pid "},
      // Its sheet and preview would describe frames 0-9 only, beside the
      // other run's: they are the folder's, so it may write them alone...
      {{"--frames", "0-9", "--no-sheet"}, 0, nullptr},
      // ...but not remove the other run's frames.
      {{"--frames", "0-9", "--no-sheet", "--no-preview", "--clean"},
       1,
       "--clean would remove the frames of other runs writing into this folder (pid "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", dir / "long.xml", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunMotes(args);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(r.status, c.status) << r.err;
    // Null marks the cases that are to succeed, which have no message to look for.
    if (c.says != nullptr) {
      EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
      EXPECT_TRUE(Contains(r.err, std::to_string(running) + ": motes render " + dir / "long.xml")) << r.err;
    }
  }
  EXPECT_TRUE(fs::exists(out + "/frame_00009.png"));
  // Only the third case, which omits --no-preview, can have written this.
  EXPECT_TRUE(fs::exists(out + "/preview.webp"));
  Stop(running);
  // Alone again: --clean removes every earlier frame.
  const auto clean =
      RunMotes({"render", dir / "long.xml", "-o", out, "--frames", "0-1", "--clean", "--no-preview", "--no-sheet"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  std::vector<std::string> frames;
  for (const std::string& f : FilesIn(out)) {
    // The sheet and preview from the case above are passed over; only the frames are in question.
    if (f.rfind("frame_", 0) == 0) frames.push_back(f);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"frame_00000.png", "frame_00001.png"}));
}

TEST(RenderJobTest, TheNextRenderRemovesTheTemporariesOfAKilledRun) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  fs::create_directories(dir / "out");
  // What a run killed with SIGKILL leaves: its lock file and a temporary
  // with its (now unused) process id.
  const pid_t dead = [] {
    // A child that exits at once and is reaped yields an id that belonged to a real process and is
    // now free. _exit skips the exit handlers and buffered output copied from the test.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const std::string stale = OutputFile::TemporaryName("frame_00005.png", dead, 7);
  WriteFile(dir / ("out/" + stale), "half a frame");
  // The text names process 1, which is alive, and the render must still go ahead: what is written
  // in a leftover lock file does not by itself hold the folder.
  WriteFile(dir / (std::string("out/") + OutputFolderLock::kFileName), "pid 1: motes render x -o out\n");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole listing is compared, so the stale temporary and both the old and the new lock file
  // must be gone.
  EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"frame_00000.png", "frame_00001.png"}));
}

TEST(RenderJobTest, FrameNamesTakenByLinksAndSpecialFiles) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "kept");
  // These three bytes would survive if the render replaced the link instead of writing through it.
  WriteFile(dir / "kept/frame.png", "old");
  fs::create_symlink(dir / "kept/frame.png", dir / "out/frame_00000.png");
  const auto linked = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(dir / "out/frame_00000.png"));
  // A PNG file begins with the byte 0x89 followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(ReadFile(dir / "kept/frame.png").substr(1, 3), "PNG") << "the link's regular target is written";
  EXPECT_TRUE(Contains(linked.err, dir / "out/frame_00000.png is a symbolic link: its target")) << linked.err;

  // The render above left a regular file here, and mkfifo fails on a name that exists.
  fs::remove(dir / "out/frame_00001.png");
  ASSERT_EQ(::mkfifo((dir / "out/frame_00001.png").c_str(), 0644), 0);
  // Opening a FIFO to write normally blocks until a reader comes, so the render has to look at the
  // file's kind first.
  const auto fifo = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_TRUE(Contains(fifo.err, dir / "out/frame_00001.png: is a FIFO (named pipe), not a regular file")) << fifo.err;
  // The FIFO must survive: a finished frame is not to be renamed over it.
  EXPECT_TRUE(fs::is_fifo(dir / "out/frame_00001.png"));
}

TEST(RenderJobTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "sky.png").c_str(), 0644), 0);
  WriteFile(dir / "fifo-sky.xml", "<scene width=\"16\" height=\"16\" end=\"1\" backgroundImage=\"sky.png\"/>");
  // The expected message for this scene stops at "is a", because what kind of file standard input
  // is depends on how the program was started.
  WriteFile(dir / "stdin-sky.xml", "<scene width=\"16\" height=\"16\" end=\"1\" backgroundImage=\"/dev/stdin\"/>");
  struct Case {
    std::string scene;
    std::string message;
  } cases[] = {
      {dir / "fifo.xml", dir / "fifo.xml: is a FIFO (named pipe), not a regular file"},
      {dir / "fifo-sky.xml", "background image 'sky.png' (" + dir / "sky.png): cannot open the image: is a FIFO"},
      {dir / "stdin-sky.xml", "background image '/dev/stdin' (/dev/stdin): cannot open the image: is a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // RunMotes gives the program an empty standard input; a render that
    // read a FIFO would wait for a writer forever.
    const auto r = RunMotes({"render", c.scene, "-o", dir / "out"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    // The refusal comes before the output folder is created, so a bad input leaves no trace.
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(RenderJobTest, ImagesPastTheMemoryBudgetFailTheSceneWithTwo) {
  if (!testing::TypeBuilt("MaskShape")) GTEST_SKIP() << "MaskShape not built yet";
  TempFolder dir;
  // At 4 bytes a pixel, 256 x 256 takes 262,144 bytes, or 256 KiB: over the budget of 100K used
  // first and within the 1M used second.
  ASSERT_TRUE(testing::WriteLitImage(dir / "mask.png", 256, 256, 128));
  WriteFile(dir / "mask.xml",
            "<scene width=\"16\" height=\"16\" end=\"1\">\n<object type=\"MaskShape\" name=\"m\">"
            "<shapeElement fileName=\"mask.png\"/></object>\n</scene>\n");
  const auto over = RunMotes({"render", dir / "mask.xml", "-o", dir / "out", "--max-image-memory", "100K"});
  EXPECT_EQ(over.status, 2);
  // The object element stands on the second line of the document, after the first line break,
  // hence the 2.
  EXPECT_TRUE(Contains(over.err, dir / "mask.xml:2: object 'm': image 'mask.png' (")) << over.err;
  EXPECT_TRUE(Contains(over.err, "image memory budget of 100 KiB")) << over.err;
  EXPECT_FALSE(fs::exists(dir / "out"));
  const auto within = RunMotes({"render", dir / "mask.xml", "-o", dir / "out", "--max-image-memory", "1M"});
  EXPECT_EQ(within.status, 0) << within.err;
  // An empty value, a word, a negative number, two suffixes that are not accepted, and a number
  // whose count of bytes, about 1.07e20, does not fit in 64 bits. Each must be refused as a bad
  // option.
  for (const char* bad : {"", "lots", "-1", "5T", "1Q", "99999999999G"}) {
    EXPECT_EQ(RunMotes({"render", dir / "mask.xml", "-o", dir / "out", "--max-image-memory", bad}).status, 2) << bad;
  }
}

TEST(RenderJobTest, MessagesNameTheRealCauseAndNamesAsWritten) {
  TempFolder dir;
  fs::create_directories(dir / "locked");
  WriteFile(dir / "locked/scene.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  WriteFile(dir / "media.xml", "<scene width=\"16\" height=\"16\" end=\"1\" media=\"locked/media\"/>");
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  ::chmod((dir / "locked").c_str(), 0);
  // Permission bits hold for an unprivileged user only.
  const std::string errors = testing::AsUnprivileged([&] {
    std::string all;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"render", dir / "locked/scene.xml", "-o", dir / "out"},
                                               {"render", dir / "media.xml", "-o", dir / "out"},
                                               {"render", dir / "plain.xml", "-o", dir / "locked/out"}}) {
      const auto r = RunMotes(args);
      // Putting the status in front lets one search cover both the exit code and the start of the
      // message, as in "2 motes: ".
      all += std::to_string(r.status) + " " + r.err;
    }
    return all;
  });
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_TRUE(Contains(errors, "2 motes: " + dir / "locked/scene.xml: permission denied")) << errors;
  // The folder is named twice, first as the scene has it and then as resolved, so a user can find
  // it either way.
  EXPECT_TRUE(Contains(errors, "2 motes: " + dir / "media.xml:1: the media folder 'locked/media' (" +
                                   dir / "locked/media) cannot be used: permission denied"))
      << errors;
  // An output folder that cannot be created ends with 1, unlike the two unreadable inputs above.
  EXPECT_TRUE(Contains(errors, "1 motes: " + dir / "locked/out: cannot create the output folder (permission denied)"))
      << errors;

  // A name the mask keeps in the code page, shown as the document has it.
  if (!testing::TypeBuilt("MaskShape")) return;
  WriteFile(dir / "mask.xml",
            "<scene width=\"16\" height=\"16\" end=\"1\">\n<object type=\"MaskShape\" name=\"m\">"
            "<shapeElement fileName=\"\xe6\x97\xa5\xe6\x9c\xac.png\"/></object>\n</scene>\n");
  const auto mask = RunMotes({"render", dir / "mask.xml", "-o", dir / "out"});
  EXPECT_EQ(mask.status, 2);
  // The name is six bytes of UTF-8 for two characters, neither of them in Windows-1252. The name
  // looked for therefore has two question marks, one for each character and not one for each byte.
  EXPECT_TRUE(Contains(mask.err, "object 'm': image '\xe6\x97\xa5\xe6\x9c\xac.png' (")) << mask.err;
  EXPECT_TRUE(Contains(mask.err,
                       "MaskShape keeps file names in Windows-1252, which cannot hold every character of "
                       "this one, so it looked for '??.png'"))
      << mask.err;
}

TEST(RenderJobTest, ASeekReportsItsReplayAsAPhaseOfItsOwn) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"40\"/>");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--frames", "30-31"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "motes: 2 frames (30-31) in ")) << r.out;
  // Frame 30 depends on the state left by those before it, so 0-29 are worked through first. They
  // are reported apart and not counted among the 2 frames rendered.
  EXPECT_TRUE(Contains(r.out, "motes: frames 0-29 replayed first in ")) << r.out;
  const auto fromStart = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--frames", "0-1"});
  // Starting at the scene's first frame leaves nothing to replay, so no such phase may be
  // reported.
  EXPECT_FALSE(Contains(fromStart.out, "replayed")) << fromStart.out;
}

// The frames of `folder`, name -> bytes.
std::map<std::string, std::string> FramesOf(const std::string& folder) {
  // The map is sorted by name, and zero-padded numbers make that the order of frames, which lets a
  // test below drop a leading range.
  std::map<std::string, std::string> frames;
  for (const std::string& name : FilesIn(folder)) {
    if (name.rfind("frame_", 0) == 0) frames[name] = ReadFile(folder + "/" + name);
  }
  return frames;
}

TEST(RenderJobTest, ChunksStartingFromCheckpointsOnDiskGiveTheFramesOfOneRender) {
  // Edge interaction over a background picture, and prerolls: the state a
  // chunk needs is the whole of every effect.
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/all-effects.xml";
  // The reference: one run without checkpoints, which each chunked run must match byte for byte.
  const auto whole = RunMotes({"render", scene, "-o", dir / "whole", "--frames", "0-44", "--no-preview"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string ck = dir / "ck";
  const std::vector<std::string> every = {"--checkpoints", ck,          "--checkpoint-every", "10",
                                          "--no-preview",  "--no-sheet"};
  // Takes the first list by value and returns it extended, so the shared options in `every` stay
  // as they are for the next run.
  const auto append = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto first = RunMotes(append({"render", scene, "-o", dir / "chunks", "--frames", "0-24"}, every));
  ASSERT_EQ(first.status, 0) << first.err;
  // The scene starts at 0 and the spacing is 10, so 0, 10 and 20 fall within 0-24: three
  // checkpoints.
  EXPECT_TRUE(Contains(first.out, "3 checkpoints written")) << first.out;
  // The second chunk starts from the one at 20 and replays 20-24 only.
  const auto second =
      RunMotes(append({"render", scene, "-o", dir / "chunks", "--frames", "25-44", "--jobs", "3"}, every));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(Contains(second.out, "started from checkpoint " + ck + "/checkpoint_00020.motes")) << second.out;
  EXPECT_TRUE(Contains(second.out, "frames 20-24 replayed first")) << second.out;
  std::map<std::string, std::string> expected = FramesOf(dir / "whole");
  // The two chunks together make up frames 0-44. The maps are compared inside EXPECT_TRUE so that
  // a failure does not print whole image files.
  EXPECT_TRUE(FramesOf(dir / "chunks") == expected);

  // A damaged checkpoint, and one of an edited scene: each named, passed
  // over, and the frames still those of one render.
  WriteFile(ck + "/checkpoint_00020.motes", ReadFile(ck + "/checkpoint_00020.motes").substr(0, 1000));
  const auto damaged = RunMotes(append({"render", scene, "-o", dir / "again", "--frames", "25-44"}, every));
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_TRUE(Contains(damaged.err, "warning: checkpoint " + ck + "/checkpoint_00020.motes is cut short"))
      << damaged.err;
  EXPECT_TRUE(Contains(damaged.out, "started from checkpoint " + ck + "/checkpoint_00010.motes")) << damaged.out;
  std::map<std::string, std::string> later = expected;
  // Drops 0-24, leaving the 25-44 that this run was asked for.
  later.erase(later.begin(), later.find("frame_00025.png"));
  EXPECT_TRUE(FramesOf(dir / "again") == later);
  std::string text = ReadFile(scene);
  // The replaced text is 8 characters long. A scene without it would make `replace` throw, so the
  // test cannot go on with an unedited copy.
  text.replace(text.find("seed=\"7\""), 8, "seed=\"8\"");
  WriteFile(dir / "edited.xml", text);
  // The edited copy lies in the temporary folder, so the media it refers to must lie beside it.
  fs::copy(testing::ExamplesDir() + "/media", dir / "media", fs::copy_options::recursive);
  const auto edited =
      RunMotes(append({"render", dir / "edited.xml", "-o", dir / "edited", "--frames", "25-26"}, every));
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_TRUE(Contains(edited.err, "checkpoint_00020.motes was made from another scene")) << edited.err;
  // With the checkpoints of the unedited scene all refused, the only way to frame 25 is from the
  // beginning.
  EXPECT_TRUE(Contains(edited.err, "replaying from the scene's start (frame 0) instead")) << edited.err;
  EXPECT_FALSE(Contains(edited.out, "started from checkpoint")) << edited.out;
}

TEST(RenderJobTest, AResumedRenderRendersOnlyTheFramesNotOnDisk) {
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/fountain.xml";
  const auto whole =
      RunMotes({"render", scene, "-o", dir / "whole", "--frames", "0-29", "--video", dir / "whole/v.mp4"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // A render cut off: some frames there, one only as a killed writer's
  // temporary, and the frames the others left marked so that a render
  // that wrote them again would show.
  fs::create_directories(dir / "out");
  for (int f : {0, 1, 2, 7, 13, 29}) {
    // Pads to five digits: 7 gives frame_00007.png and 13 gives frame_00013.png.
    const std::string name = "frame_000" + std::string(f < 10 ? "0" : "") + std::to_string(f) + ".png";
    fs::copy(dir / ("whole/" + name), dir / ("out/" + name));
  }
  // Frame 3 exists only under a temporary's name and must be rendered again, not counted as
  // complete.
  WriteFile(dir / "out/.frame_00003.png.999999-0123456789abcdef.motes-tmp", "partial");
  const auto resumed = RunMotes({"render", scene, "-o", dir / "out", "--frames", "0-29", "--resume", "--jobs", "4",
                                 "--video", dir / "out/v.mp4"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  // 30 frames asked for less the 6 copied leaves 24. The missing ones lie in three gaps, 3-6, 8-12
  // and 14-28, so the run has to look at each frame and not just continue after the last.
  EXPECT_TRUE(Contains(resumed.out, "motes: 24 frames (0-29) in ")) << resumed.out;
  EXPECT_TRUE(Contains(resumed.out, "6 complete on disk already")) << resumed.out;
  // Every file, the sheet, the preview and the video read back from the
  // frames kept, equals the render in one go.
  std::map<std::string, std::string> expected, got;
  for (const std::string& name : FilesIn(dir / "whole")) expected[name] = ReadFile(dir / ("whole/" + name));
  for (const std::string& name : FilesIn(dir / "out")) got[name] = ReadFile(dir / ("out/" + name));
  // Compared before the loop, because got[name] adds an empty entry for a missing file and would
  // hide the difference in number. A leftover temporary would show here as one file too many.
  EXPECT_EQ(got.size(), expected.size());
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(got[name] == bytes) << name;
}

}  // namespace
}  // namespace motes::host
