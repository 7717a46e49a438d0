/*
 * Checks how runs that write into one folder stay out of each other's way. Acquire registers a run
 * with its claim, a range of frames and perhaps the summary, and refuses one that overlaps a claim
 * already held, naming the holder. RemoveStaleTemporaries, called once the lock is held, then
 * deletes what dead runs left and spares what may belong to others. The state lives in files
 * inside the folder, so the tests judge it by listing the folder. Two lock objects in one process
 * count as two runs.
 */
#include "host/io/output_folder_lock.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/io/output_file.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::TempFolder;
using testing::WriteFile;

// A process id that has just ended.
pid_t EndedProcess() {
  // The child leaves through _exit, so it runs none of the test program's exit handlers. Waiting
  // for it matters too: until it is reaped, an ended process still occupies its id.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(OutputFolderLockTest, ASecondHolderIsRefusedAndToldWhoHoldsIt) {
  TempFolder dir;
  OutputFolderLock first, second;
  std::string why;
  // Without a claim argument the lock covers the whole folder, and the given text is what a
  // refused run gets to read.
  ASSERT_TRUE(first.Acquire(dir.Path().string(), "pid 1: motes render a.xml -o out", &why)) << why;
  EXPECT_FALSE(second.Acquire(dir.Path().string(), "pid 2: motes render b.xml -o out", &why));
  EXPECT_NE(why.find("another run is writing into this folder (pid 1: motes render a.xml -o out)"), std::string::npos)
      << why;
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_TRUE(FilesIn(dir.Path()).empty()) << "the lock file goes with the lock";
  ASSERT_TRUE(second.Acquire(dir.Path().string(), "pid 2", &why)) << why;
}

TEST(OutputFolderLockTest, AKilledHolderNeitherBlocksTheNextRunNorLeavesItsTemporaries) {
  TempFolder dir;
  const std::string folder = dir.Path().string();
  // The pipe tells the parent when the child holds both the lock and an open temporary; killing it
  // earlier would test nothing.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    OutputFolderLock lock;
    std::string why;
    if (!lock.Acquire(folder, "child", &why)) ::_exit(1);
    OutputFile file;
    if (!file.Open(folder + "/frame_00007.png", &why) || !file.Write("half a frame", &why)) ::_exit(1);
    // Pushes the half frame out of the stdio buffer, so the temporary holds real bytes when the
    // child dies.
    std::fflush(file.Stream());
    (void)!::write(ready[1], "x", 1);
    ::pause();  // killed here, holding both
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  // SIGKILL runs no destructors, so the files stay. Waiting ensures the child is gone, and its
  // descriptors closed, before the folder is counted.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(FilesIn(dir.Path()).size(), 3u) << "a killed run leaves its registration, its run file and its temporary";

  // Other files stay: one of a writer still running, and names not ours.
  const std::string live = OutputFile::TemporaryName("sheet.png", ::getpid(), 1);
  const std::string ended = OutputFile::TemporaryName("preview.webp", EndedProcess(), 2);
  for (const std::string& name : {live, ended, std::string("frame_00001.png.part"), std::string("notes.txt")}) {
    WriteFile(dir / name, "x");
  }
  OutputFolderLock lock;
  std::string why;
  ASSERT_TRUE(lock.Acquire(folder, "next", &why)) << why;
  // The two are the killed child's frame_00007.png temporary and the one named after the ended
  // process.
  EXPECT_EQ(lock.RemoveStaleTemporaries(), 2);
  std::vector<std::string> expected = {OutputFolderLock::kFileName, live, "frame_00001.png.part", "notes.txt"};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left;
  for (const std::string& name : FilesIn(dir.Path())) {
    // Run files are left out of the comparison by their prefix, whichever run made them.
    if (name.rfind(OutputFolderLock::kRunPrefix, 0) != 0) left.push_back(name);
  }
  EXPECT_EQ(left, expected) << "the killed run's file is gone, this run's own is there";
}

TEST(OutputFolderLockTest, ClaimsThatShareAFrameOrTheSummaryAreRefused) {
  using Claim = OutputFolderLock::Claim;
  struct Case {
    // A claim is the first frame, the last frame and whether the run writes the summary. Both ends
    // are included: 0-9 and 10-19 can run together, while 0-9 and 9-19 share frame 9. Two claims
    // on the summary clash even when their frames do not.
    Claim held, asked;
    bool refused;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{0, 9, false}, {10, 19, false}, false, nullptr},
      {{0, 9, false}, {9, 19, false}, true, "writing frames 0-9 into this folder (held), which overlap frames 9-19"},
      {{5, 5, false}, {0, 99, false}, true, "writing frame 5 into"},
      {{0, 9, true}, {10, 19, false}, false, nullptr},
      {{0, 9, true}, {10, 19, true}, true, "contact sheet and preview (held)"},
      {Claim::Everything(), {10, 19, false}, true, "another run is writing into this folder (held)"},
      {{10, 19, false}, Claim::Everything(), true, "another run is writing into this folder (held)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked.first) + "-" + std::to_string(c.asked.last));
    // A new folder for each case keeps an earlier claim from deciding a later one.
    TempFolder dir;
    OutputFolderLock held, asked;
    std::string why;
    ASSERT_TRUE(held.Acquire(dir.Path().string(), c.held, "held", &why)) << why;
    EXPECT_EQ(asked.Acquire(dir.Path().string(), c.asked, "asked", &why), !c.refused);
    if (c.refused) {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
  }
}

TEST(OutputFolderLockTest, TheSweepLeavesTheTemporariesOfFramesOtherRunsClaim) {
  TempFolder dir;
  const std::string folder = dir.Path().string();
  // Left by killed chunks, on this machine or another: the pid tells
  // nothing, the claims do.
  const std::string mine = OutputFile::TemporaryName("frame_00012.png", ::getpid(), 1);
  const std::string theirs = OutputFile::TemporaryName("frame_00020.png", EndedProcess(), 2);
  const std::string nobodys = OutputFile::TemporaryName("frame_00040.png", ::getpid(), 4);
  const std::string sheet = OutputFile::TemporaryName("sheet.png", EndedProcess(), 3);
  for (const std::string& name : {mine, theirs, nobodys, sheet}) WriteFile(dir / name, "x");
  OutputFolderLock other, lock;
  std::string why;
  ASSERT_TRUE(other.Acquire(folder, {20, 29, true}, "running chunk", &why)) << why;
  ASSERT_TRUE(lock.Acquire(folder, {10, 19, false}, "chunk", &why)) << why;
  // Turns a target's name into its frame number, so frame_00012.png gives 12. It returns false for
  // a name such as sheet.png, which the sweep knows from the list passed beside it.
  const auto isFrame = [](const std::string& name, int32_t* frame) {
    return std::sscanf(name.c_str(), "frame_%d.png", frame) == 1;
  };
  // Frame 12 lies in this run's 10-19 and frame 40 in no claim, so both go. Frame 20 lies in the
  // other run's 20-29, and that run also claims the summary.
  EXPECT_EQ(lock.RemoveStaleTemporaries(isFrame, {"sheet.png"}), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / mine)) << "a frame of its own claim";
  EXPECT_FALSE(std::filesystem::exists(dir / nobodys)) << "a frame no run claims";
  EXPECT_TRUE(std::filesystem::exists(dir / theirs)) << "the running chunk's";
  EXPECT_TRUE(std::filesystem::exists(dir / sheet)) << "the running chunk writes the summary";
  other.Release();
  lock.Release();
  // Release removes the lock's own files but does not sweep, so the two spared temporaries remain.
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{theirs, sheet})) << "the last one out leaves nothing";
}

TEST(OutputFolderLockTest, AFolderThatCannotHoldALockSaysWhy) {
  TempFolder dir;
  OutputFolderLock lock;
  std::string why;
  // The folder itself is missing, and Acquire must report that instead of creating it.
  EXPECT_FALSE(lock.Acquire(dir / "missing", "x", &why));
  EXPECT_NE(why.find("cannot create the lock file"), std::string::npos) << why;
  EXPECT_NE(why.find("no such file or directory"), std::string::npos) << why;
}

}  // namespace
}  // namespace motes::host
