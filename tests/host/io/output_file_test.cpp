/*
 * Checks on a real file system that bytes written through OutputFile appear under the target name
 * only after Commit, and that a refused, failed or abandoned write leaves what stood there before.
 * Most tests go through WriteWhole, which runs Open, Write and Commit in that order and stops at
 * the first failure. Tests that need two writers at once, a writer that never commits, or a stream
 * of their own drive OutputFile directly. Several end by listing the folder, since a temporary
 * left behind would show up there.
 */
#include "host/io/output_file.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::FilesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The notice is taken right after Open, so a caller has it even when the write fails later. On a
// failure the local OutputFile is destroyed without a successful Commit, and the tests below rely
// on that to remove its temporary.
bool WriteWhole(const std::string& path, const std::string& text, std::string* why, std::string* notice = nullptr) {
  OutputFile file;
  if (!file.Open(path, why)) return false;
  if (notice != nullptr) *notice = file.Notice();
  return file.Write(text, why) && file.Commit(why);
}

TEST(OutputFileTest, ReplacesOnlyWhatIsAbsentOrARegularFile) {
  TempFolder dir;
  // The mode 0600 differs from what a new file gets under the usual umask, so the permission check
  // further down can tell a kept mode from a fresh one.
  WriteFile(dir / "old.txt", "old");
  ::chmod((dir / "old.txt").c_str(), 0600);
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    // Device 1:3 is the null device on Linux. Making a device node needs root, so this entry and
    // its case exist only then.
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  }
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "socket";
  // The comparison is strict because strcpy also needs room for the closing zero in the fixed
  // array.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding alone creates the socket's entry in the folder; nothing has to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(dir / "fifo", dir / "to-fifo");
  fs::create_symlink(dir / "folder", dir / "to-folder");
  // Nothing named "gone" is ever made, so this link dangles.
  fs::create_symlink(dir / "gone", dir / "to-nothing");

  struct Case {
    std::string name;
    bool written;
    std::string why;  // part of the reason when refused
  };
  std::vector<Case> cases = {
      {"new.txt", true, ""},
      {"old.txt", true, ""},
      {"folder", false, "is a folder, not a file"},
      {"fifo", false, "is a FIFO (named pipe), not a regular file"},
      {"socket", false, "is a socket, not a regular file"},
      {"to-fifo", false, "is a symbolic link to a FIFO (named pipe)"},
      {"to-folder", false, "is a symbolic link to a folder"},
      {"to-nothing", false, "is a symbolic link to a missing file"},
  };
  if (root) cases.push_back({"null", false, "is a character device, not a regular file; it is left as it is"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // symlink_status looks at the link itself and not at its target, so a link replaced by a
    // regular file would be noticed.
    const auto before = fs::symlink_status(dir / c.name).type();
    std::string why;
    EXPECT_EQ(WriteWhole(dir / c.name, "new bytes", &why), c.written) << why;
    if (c.written) {
      EXPECT_EQ(ReadFile(dir / c.name), "new bytes");
    } else {
      EXPECT_TRUE(Contains(why, c.why)) << why;
      EXPECT_EQ(fs::symlink_status(dir / c.name).type(), before) << "left as it was";
    }
  }
  // A replaced file keeps its permissions.
  EXPECT_EQ(fs::status(dir / "old.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // A temporary made inside the folder, by the "folder" or the "to-folder" case, would show here.
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  for (const std::string& f : FilesIn(dir.Path())) EXPECT_FALSE(Contains(f, OutputFile::kTemporarySuffix)) << f;
  ::close(sock);
}

TEST(OutputFileTest, ALinkToARegularFileIsFollowedAndSaysSo) {
  TempFolder dir;
  fs::create_directories(dir / "real");
  WriteFile(dir / "real/scene.xml", "old");
  // The link text is relative, so it holds only when resolved from the link's own folder, not from
  // where the test runs.
  fs::create_symlink("real/scene.xml", dir / "link.xml");
  std::string why, notice;
  ASSERT_TRUE(WriteWhole(dir / "link.xml", "new", &why, &notice)) << why;
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml")) << "the link stays a link";
  EXPECT_EQ(ReadFile(dir / "real/scene.xml"), "new");
  // The slash joins the folder with the whole phrase, which gives the link's full path followed by
  // the words.
  EXPECT_TRUE(Contains(notice, dir / "link.xml is a symbolic link")) << notice;
  EXPECT_TRUE(Contains(notice, fs::canonical(dir / "real/scene.xml").string())) << notice;
  // The temporary was made beside the target, so the rename stayed in one
  // folder (and one file system).
  EXPECT_EQ(FilesIn(dir / "real"), std::vector<std::string>{"scene.xml"});
}

TEST(OutputFileTest, ALinkPlantedAtTheOldTemporaryNameIsNeverFollowed) {
  TempFolder dir;
  WriteFile(dir / "victim", "precious");
  // A writer that used the fixed name frame.png.part would open this link and overwrite the victim
  // through it.
  fs::create_symlink(dir / "victim", dir / "frame.png.part");
  std::string why;
  ASSERT_TRUE(WriteWhole(dir / "frame.png", "frame", &why)) << why;
  EXPECT_EQ(ReadFile(dir / "victim"), "precious");
  EXPECT_EQ(ReadFile(dir / "frame.png"), "frame");
}

TEST(OutputFileTest, TwoWritersOfOneTargetNeverMixTheirBytes) {
  TempFolder dir;
  OutputFile a, b;
  std::string why;
  // Both writers are open before either writes, so a shared temporary name would make them
  // collide.
  ASSERT_TRUE(a.Open(dir / "frame.png", &why)) << why;
  ASSERT_TRUE(b.Open(dir / "frame.png", &why)) << why;
  EXPECT_NE(a.TemporaryPath(), b.TemporaryPath());
  // The lengths differ widely, so that a short file written over a long one, or the reverse, would
  // leave a visible mix of the two.
  const std::string first(100000, 'a'), second(5, 'b');
  ASSERT_TRUE(a.Write(first, &why));
  ASSERT_TRUE(b.Write(second, &why));
  ASSERT_TRUE(b.Commit(&why)) << why;
  EXPECT_EQ(ReadFile(dir / "frame.png"), second);
  ASSERT_TRUE(a.Commit(&why)) << why;
  EXPECT_EQ(ReadFile(dir / "frame.png"), first) << "the last one committed, whole";
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"frame.png"});
}

TEST(OutputFileTest, AnAbandonedFileLeavesTheTargetAsItWas) {
  TempFolder dir;
  WriteFile(dir / "scene.xml", "old");
  {
    OutputFile file;
    std::string why;
    ASSERT_TRUE(file.Open(dir / "scene.xml", &why));
    ASSERT_TRUE(file.Write("half", &why));
    // While the writer is open the folder holds the old target and the temporary. Leaving the
    // scope without Commit must bring it back to one file.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
  }
  EXPECT_EQ(ReadFile(dir / "scene.xml"), "old");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"scene.xml"});
}

TEST(OutputFileTest, AFullDiskNamesTheCauseAndKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  TempFolder dir;
  fs::create_directories(dir / "small");
  if (::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount";
  WriteFile(dir / "small/scene.xml", "old");
  std::string why;
  // 1 MiB is sixteen times what the mount can hold. The error may surface in Write or only when
  // buffered bytes go out in Commit, and WriteWhole reports either. These checks are EXPECT, so a
  // failing one still reaches the unmount below.
  EXPECT_FALSE(WriteWhole(dir / "small/scene.xml", std::string(1 << 20, 'x'), &why));
  EXPECT_TRUE(Contains(why, "no space left on device")) << why;
  EXPECT_EQ(ReadFile(dir / "small/scene.xml"), "old");
  EXPECT_EQ(FilesIn(dir / "small"), std::vector<std::string>{"scene.xml"});
  ::umount((dir / "small").c_str());
}

TEST(OutputFileTest, AMissingOrForbiddenFolderSaysWhy) {
  TempFolder dir;
  std::string why;
  EXPECT_FALSE(WriteWhole(dir / "no/such/a.png", "x", &why));
  EXPECT_TRUE(Contains(why, "cannot create a file in " + dir / "no/such" + ": no such file or directory")) << why;
  // A regular file in the place of a folder gives a different system error from a missing one.
  WriteFile(dir / "file", "x");
  EXPECT_FALSE(WriteWhole(dir / "file/a.png", "x", &why));
  EXPECT_TRUE(Contains(why, "not a directory")) << why;
}

TEST(OutputFileTest, DashWritesToStandardOutput) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  OutputFile file;
  std::string why;
  // The third argument stands in for the process's real standard output, so the bytes can be read
  // back.
  ASSERT_TRUE(file.Open(OutputFile::kStandardOutput, &why, stream));
  ASSERT_TRUE(file.Write("to stdout", &why));
  ASSERT_TRUE(file.Commit(&why)) << why;
  // The stream must still be open after Commit, and C requires a reposition between writing to it
  // and reading from it.
  std::rewind(stream);
  char text[32] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, stream), 9u);
  EXPECT_STREQ(text, "to stdout");
  std::fclose(stream);
}

TEST(OutputFileTest, TemporaryNamesAreRecognisedWithTheirWriter) {
  const std::string name = OutputFile::TemporaryName("frame_00001.png", 4321, 0xabcdefull);
  // The name is a dot, the target's name, the writer's process id, the number as 16 lower-case hex
  // digits, and the suffix.
  EXPECT_EQ(name, ".frame_00001.png.4321-0000000000abcdef.motes-tmp");
  pid_t writer = 0;
  EXPECT_TRUE(OutputFile::IsTemporaryName(name, &writer));
  EXPECT_EQ(writer, 4321);
  // A long name is cut so that its temporary still fits a file name.
  EXPECT_LT(OutputFile::TemporaryName(std::string(255, 'n'), 1, 1).size(), 255u);
  // Each name misses the pattern in some way: no suffix, no id and number, too few digits, an id
  // of 0 or below, no leading dot, or upper-case hex.
  for (const char* other : {"frame_00001.png", "frame_00001.png.part", ".x.motes-tmp", ".x.12-abc.motes-tmp",
                            ".x.0-0000000000abcdef.motes-tmp", ".x.-1-0000000000abcdef.motes-tmp",
                            "x.12-0000000000abcdef.motes-tmp", ".x.12-0000000000ABCDEF.motes-tmp"}) {
    EXPECT_FALSE(OutputFile::IsTemporaryName(other, &writer)) << other;
  }
}

}  // namespace
}  // namespace motes::host
