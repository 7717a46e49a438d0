/*
 * Checks which paths InputFile opens, what reason it gives when it refuses one, and how it reads
 * and identifies an open file. Each test builds its files in its own TempFolder and passes in a
 * string that Open and ReadAll fill with the reason on failure. The first two tests look for a
 * part of that reason, while the permission test compares the whole text.
 */
#include "host/io/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFile;

TEST(InputFileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  TempFolder dir;
  WriteFile(dir / "scene.xml", "<scene/>");
  fs::create_directories(dir / "folder");
  // Nothing ever opens the other end of this pipe, so an Open that waited for a writer would hang
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_symlink(dir / "scene.xml", dir / "link.xml");
  struct Case {
    std::string path;
    std::string why;  // empty: opens
  } cases[] = {
      {dir / "scene.xml", ""},
      {dir / "link.xml", ""},
      {dir / "missing.xml", "no such file or directory"},
      {dir / "scene.xml/x", "not a directory"},
      {dir / "folder", "is a folder, not a file"},
      // Opening these for reading would wait for a writer (or a terminal)
      // forever.
      {dir / "fifo", "is a FIFO (named pipe), not a regular file"},
      {"/dev/stdin", "not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    InputFile file;
    std::string why;
    EXPECT_EQ(file.Open(c.path, &why), c.why.empty()) << why;
    if (!c.why.empty()) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(InputFileTest, ReadsAllWithinALimitAndKnowsItsIdentity) {
  TempFolder dir;
  WriteFile(dir / "a.png", "0123456789");
  fs::create_hard_link(dir / "a.png", dir / "b.png");
  InputFile a, b, c;
  std::string why, bytes;
  ASSERT_TRUE(a.Open(dir / "a.png", &why)) << why;
  ASSERT_TRUE(b.Open(dir / "./././b.png", &why)) << why;
  // The two paths are hard links to one file, so the identity has to come from the file itself.
  // The file c has the same ten bytes and still must differ, which rules out comparing content.
  EXPECT_TRUE(a.Id() == b.Id()) << "one file, whatever the spelling";
  WriteFile(dir / "c.png", "0123456789");
  ASSERT_TRUE(c.Open(dir / "c.png", &why)) << why;
  EXPECT_FALSE(a.Id() == c.Id());
  EXPECT_EQ(a.Size(), 10);
  ASSERT_TRUE(a.ReadAll(&bytes, 10, &why)) << why;
  EXPECT_EQ(bytes, "0123456789");
  // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
  EXPECT_FALSE(b.ReadAll(&bytes, 9, &why));
  EXPECT_NE(why.find("too large"), std::string::npos) << why;
}

TEST(InputFileTest, AForbiddenFolderSaysPermissionDenied) {
  TempFolder dir;
  fs::create_directories(dir / "locked");
  WriteFile(dir / "locked/scene.xml", "<scene/>");
  ::chmod((dir / "locked").c_str(), 0);
  // The check may run in a forked child, where a failed gtest expectation would not reach this
  // process, so the outcome travels back as text.
  const std::string why = testing::AsUnprivileged([&] {
    InputFile file;
    std::string reason;
    return file.Open(dir / "locked/scene.xml", &reason) ? std::string("opened") : reason;
  });
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(why, "permission denied");
}

}  // namespace
}  // namespace motes::host
