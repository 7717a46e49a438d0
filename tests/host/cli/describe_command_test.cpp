// docs/scene-format.md is what `motes describe --markdown` writes, so the
// document cannot drift from the module and the host's descriptions.
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ReadFile;
using testing::RunMotes;

TEST(DescribeCommandTest, TheCommittedSceneFormatIsWhatDescribeWrites) {
  const auto r = RunMotes({"describe", "--markdown"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("### ParticleEffect"), std::string::npos);
  EXPECT_EQ(ReadFile(testing::SourceDir() + "/docs/scene-format.md"), r.out)
      << "docs/scene-format.md is out of date: build/motes describe --markdown > docs/scene-format.md";
}

}  // namespace
}  // namespace motes::host
