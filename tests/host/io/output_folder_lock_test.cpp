/*
 * Checks that one holder at a time owns an output folder, and that a run killed midway does not
 * spoil the folder for the next. Acquire takes the lock and records a description of its holder,
 * which a refused second caller gets back in its reason; Release removes the lock file.
 * RemoveStaleTemporaries is called while the lock is held and tells abandoned temporaries from
 * live ones by the process id in their names.
 */
#include "host/io/output_folder_lock.h"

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
  // The child must be waited for: until then it remains as a zombie, and its process id still
  // counts as existing.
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
  ASSERT_TRUE(first.Acquire(dir.Path().string(), "pid 1: motes render a.xml -o out", &why)) << why;
  // Both locks belong to this one process, so the refusal cannot rest on the holders being
  // different processes.
  EXPECT_FALSE(second.Acquire(dir.Path().string(), "pid 2: motes render b.xml -o out", &why));
  EXPECT_NE(why.find("another run is writing into this folder (pid 1: motes render a.xml -o out)"),
            std::string::npos)
      << why;
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_TRUE(FilesIn(dir.Path()).empty()) << "the lock file goes with the lock";
  ASSERT_TRUE(second.Acquire(dir.Path().string(), "pid 2", &why)) << why;
}

TEST(OutputFolderLockTest, AKilledHolderNeitherBlocksTheNextRunNorLeavesItsTemporaries) {
  TempFolder dir;
  const std::string folder = dir.Path().string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    OutputFolderLock lock;
    std::string why;
    if (!lock.Acquire(folder, "child", &why)) ::_exit(1);
    OutputFile file;
    if (!file.Open(folder + "/frame_00007.png", &why) || !file.Write("half a frame", &why)) ::_exit(1);
    // Pushes the buffered bytes out of the stream, so the temporary holds real content when the
    // process dies.
    std::fflush(file.Stream());
    (void)!::write(ready[1], "x", 1);
    ::pause();  // killed here, holding both
  }
  char c = 0;
  // The byte is sent once the child holds the lock and has written its temporary, so the kill
  // cannot come too early. SIGKILL runs no destructors, so neither file is tidied away.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u) << "a killed run leaves its lock file and its temporary";

  // Other files stay: one of a writer still running, and names not ours.
  const std::string live = OutputFile::TemporaryName("sheet.png", ::getpid(), 1);
  const std::string ended = OutputFile::TemporaryName("preview.webp", EndedProcess(), 2);
  for (const std::string& name : {live, ended, std::string("frame_00001.png.part"), std::string("notes.txt")}) {
    WriteFile(dir / name, "x");
  }
  OutputFolderLock lock;
  std::string why;
  ASSERT_TRUE(lock.Acquire(folder, "next", &why)) << why;
  // The two are the killed child's frame_00007.png temporary and `ended`. `live` carries this
  // process's id and therefore stays.
  EXPECT_EQ(lock.RemoveStaleTemporaries(), 2);
  std::vector<std::string> expected = {OutputFolderLock::kFileName, live, "frame_00001.png.part", "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir.Path()), expected);
}

TEST(OutputFolderLockTest, AFolderThatCannotHoldALockSaysWhy) {
  TempFolder dir;
  OutputFolderLock lock;
  std::string why;
  EXPECT_FALSE(lock.Acquire(dir / "missing", "x", &why));
  EXPECT_NE(why.find("cannot create the lock file"), std::string::npos) << why;
  EXPECT_NE(why.find("no such file or directory"), std::string::npos) << why;
}

}  // namespace
}  // namespace motes::host
