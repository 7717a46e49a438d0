// `motes render` as a user runs it: what it does to an output folder that
// another render uses, that a killed render left, or whose names are taken
// by links and special files; and inputs that are not regular files.
#include "host/render/render_job.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>

#include <chrono>

#include "host/io/output_file.h"
#include "host/io/output_folder_lock.h"
#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"

extern char** environ;

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A render of a long scene in the background, output discarded.
pid_t StartLongRender(const std::string& scene, const std::string& out) {
  const std::string program = testing::BuildDir() + "/motes";
  const char* argv[] = {program.c_str(), "render", scene.c_str(), "-o", out.c_str(), "--no-preview", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Stop(pid_t pid) {
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(RenderJobTest, ASecondRenderIntoTheSameFolderStopsAtOnceNamingTheFirst) {
  TempFolder dir;
  WriteFile(dir / "long.xml", "<scene width=\"320\" height=\"240\" end=\"99999\" background=\"#112233\"/>");
  WriteFile(dir / "short.xml", "<scene width=\"320\" height=\"240\" end=\"2\" background=\"#445566\"/>");
  const std::string out = dir / "out";
  const pid_t first = StartLongRender(dir / "long.xml", out);
  ASSERT_GT(first, 0);
  for (int i = 0; i < 1000 && FilesIn(out).size() < 4; ++i) ::usleep(10000);
  const auto started = std::chrono::steady_clock::now();
  const auto second = RunMotes({"render", dir / "short.xml", "-o", out});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_TRUE(Contains(second.err, out + ": another run is writing into this folder (pid " +
                                       std::to_string(first) + ": motes render " + dir / "long.xml"))
      << second.err;
  EXPECT_LT(seconds, 30.0) << "it does not wait for the first";
  EXPECT_TRUE(second.out.empty());
  const int status = Stop(first);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the first render was still running";
  // Everything left is the first render's own, whole frames.
  const std::string firstFrame = testing::PixelsOfFile(out + "/frame_00000.png");
  ASSERT_FALSE(firstFrame.empty());
  for (const std::string& f : FilesIn(out)) {
    EXPECT_EQ(f.substr(0, 6), "frame_") << f;
    EXPECT_EQ(testing::PixelsOfFile(out + "/" + f), firstFrame) << f << " is one of the first render's whole frames";
  }
  // The folder is free again.
  const auto third = RunMotes({"render", dir / "short.xml", "-o", out, "--no-preview", "--no-sheet"});
  EXPECT_EQ(third.status, 0) << third.err;
}

TEST(RenderJobTest, TheNextRenderRemovesTheTemporariesOfAKilledRun) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  fs::create_directories(dir / "out");
  // What a run killed with SIGKILL leaves: its lock file and a temporary
  // with its (now unused) process id.
  const pid_t dead = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const std::string stale = OutputFile::TemporaryName("frame_00005.png", dead, 7);
  WriteFile(dir / ("out/" + stale), "half a frame");
  WriteFile(dir / (std::string("out/") + OutputFolderLock::kFileName), "pid 1: motes render x -o out\n");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"frame_00000.png", "frame_00001.png"}));
}

TEST(RenderJobTest, FrameNamesTakenByLinksAndSpecialFiles) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"1\"/>");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "kept");
  WriteFile(dir / "kept/frame.png", "old");
  fs::create_symlink(dir / "kept/frame.png", dir / "out/frame_00000.png");
  const auto linked = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(dir / "out/frame_00000.png"));
  EXPECT_EQ(ReadFile(dir / "kept/frame.png").substr(1, 3), "PNG") << "the link's regular target is written";
  EXPECT_TRUE(Contains(linked.err, dir / "out/frame_00000.png is a symbolic link: its target")) << linked.err;

  fs::remove(dir / "out/frame_00001.png");
  ASSERT_EQ(::mkfifo((dir / "out/frame_00001.png").c_str(), 0644), 0);
  const auto fifo = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--no-preview", "--no-sheet"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_TRUE(Contains(fifo.err, dir / "out/frame_00001.png: is a FIFO (named pipe), not a regular file")) << fifo.err;
  EXPECT_TRUE(fs::is_fifo(dir / "out/frame_00001.png"));
}

TEST(RenderJobTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "sky.png").c_str(), 0644), 0);
  WriteFile(dir / "fifo-sky.xml", "<scene width=\"16\" height=\"16\" end=\"1\" backgroundImage=\"sky.png\"/>");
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
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(RenderJobTest, ImagesPastTheMemoryBudgetFailTheSceneWithTwo) {
  if (!testing::TypeBuilt("MaskShape")) GTEST_SKIP() << "MaskShape not built yet";
  TempFolder dir;
  ASSERT_TRUE(testing::WriteLitImage(dir / "mask.png", 256, 256, 128));
  WriteFile(dir / "mask.xml",
            "<scene width=\"16\" height=\"16\" end=\"1\">\n<object type=\"MaskShape\" name=\"m\">"
            "<shapeElement fileName=\"mask.png\"/></object>\n</scene>\n");
  const auto over = RunMotes({"render", dir / "mask.xml", "-o", dir / "out", "--max-image-memory", "100K"});
  EXPECT_EQ(over.status, 2);
  EXPECT_TRUE(Contains(over.err, dir / "mask.xml:2: object 'm': image 'mask.png' (")) << over.err;
  EXPECT_TRUE(Contains(over.err, "image memory budget of 100 KiB")) << over.err;
  EXPECT_FALSE(fs::exists(dir / "out"));
  const auto within = RunMotes({"render", dir / "mask.xml", "-o", dir / "out", "--max-image-memory", "1M"});
  EXPECT_EQ(within.status, 0) << within.err;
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
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"render", dir / "locked/scene.xml", "-o", dir / "out"},
             {"render", dir / "media.xml", "-o", dir / "out"},
             {"render", dir / "plain.xml", "-o", dir / "locked/out"}}) {
      const auto r = RunMotes(args);
      all += std::to_string(r.status) + " " + r.err;
    }
    return all;
  });
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_TRUE(Contains(errors, "2 motes: " + dir / "locked/scene.xml: permission denied")) << errors;
  EXPECT_TRUE(Contains(errors, "2 motes: " + dir / "media.xml:1: the media folder 'locked/media' (" +
                                   dir / "locked/media) cannot be used: permission denied"))
      << errors;
  EXPECT_TRUE(Contains(errors, "1 motes: " + dir / "locked/out: cannot create the output folder (permission denied)"))
      << errors;

  // A name the mask keeps in the code page, shown as the document has it.
  if (!testing::TypeBuilt("MaskShape")) return;
  WriteFile(dir / "mask.xml",
            "<scene width=\"16\" height=\"16\" end=\"1\">\n<object type=\"MaskShape\" name=\"m\">"
            "<shapeElement fileName=\"\xe6\x97\xa5\xe6\x9c\xac.png\"/></object>\n</scene>\n");
  const auto mask = RunMotes({"render", dir / "mask.xml", "-o", dir / "out"});
  EXPECT_EQ(mask.status, 2);
  EXPECT_TRUE(Contains(mask.err, "object 'm': image '\xe6\x97\xa5\xe6\x9c\xac.png' (")) << mask.err;
  EXPECT_TRUE(Contains(mask.err, "MaskShape keeps file names in Windows-1252, which cannot hold every character of "
                                 "this one, so it looked for '??.png'"))
      << mask.err;
}

TEST(RenderJobTest, ASeekReportsItsReplayAsAPhaseOfItsOwn) {
  TempFolder dir;
  WriteFile(dir / "plain.xml", "<scene width=\"16\" height=\"16\" end=\"40\"/>");
  const auto r = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--frames", "30-31"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "motes: 2 frames (30-31) in ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "motes: frames 0-29 replayed first in ")) << r.out;
  const auto fromStart = RunMotes({"render", dir / "plain.xml", "-o", dir / "out", "--frames", "0-1"});
  EXPECT_FALSE(Contains(fromStart.out, "replayed")) << fromStart.out;
}

}  // namespace
}  // namespace motes::host
