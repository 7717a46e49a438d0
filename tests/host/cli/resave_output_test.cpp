// Where `motes resave IN OUT` may write: OUT is replaced only when it is
// absent or a regular file (a link is followed to a regular file only),
// and "-" is standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char kScene[] = "<scene width=\"16\" height=\"16\" end=\"1\"/>";

TEST(ResaveOutputTest, ADeviceNodeIsNeverReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device node";
  TempFolder dir;
  WriteFile(dir / "in.xml", kScene);
  // The same device as /dev/full, made here so that a faulty run cannot
  // touch the system's own node.
  ASSERT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  const auto r = RunMotes({"resave", dir / "in.xml", dir / "full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, dir / "full: is a character device, not a regular file; it is left as it is")) << r.err;
  struct stat node {};
  ASSERT_EQ(::lstat((dir / "full").c_str(), &node), 0);
  EXPECT_TRUE(S_ISCHR(node.st_mode)) << "still the device node";
  EXPECT_EQ(testing::FilesIn(dir.Path()), (std::vector<std::string>{"full", "in.xml"}));
}

TEST(ResaveOutputTest, DashWritesToStandardOutputAndALinkIsFollowedWithANote) {
  TempFolder dir;
  WriteFile(dir / "in.xml", kScene);
  const auto out = RunMotes({"resave", dir / "in.xml", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(Contains(out.out, "<scene width=\"16\"")) << out.out;
  EXPECT_FALSE(fs::exists(dir / "-"));

  WriteFile(dir / "real.xml", "old");
  fs::create_symlink("real.xml", dir / "link.xml");
  const auto linked = RunMotes({"resave", dir / "in.xml", dir / "link.xml"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(ReadFile(dir / "real.xml"), out.out);
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
  EXPECT_TRUE(Contains(linked.err, dir / "link.xml is a symbolic link: its target")) << linked.err;
}

}  // namespace
}  // namespace motes::host
