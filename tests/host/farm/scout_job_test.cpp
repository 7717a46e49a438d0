// motes scout: one pass writes the checkpoints a range needs, renders
// starting from them give the frames of one render, and a second pass keeps
// what is there.
#include "host/farm/scout_job.h"

#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;

TEST(ScoutJobTest, ItsCheckpointsStartRendersThatMatchOneRender) {
  TempFolder dir;
  // Edge interaction: the scout draws the layers below the edge maps.
  const std::string scene = testing::ScenesDir() + "/edges.xml";
  const std::string ck = dir / "ck";
  const auto scout = RunMotes({"scout", scene, "--checkpoints", ck, "--frames", "5-60", "--checkpoint-every", "20"});
  ASSERT_EQ(scout.status, 0) << scout.err;
  EXPECT_TRUE(Contains(scout.out, "motes: scouted frames 5-60 in ")) << scout.out;
  EXPECT_TRUE(Contains(scout.out, "4 checkpoints written")) << scout.out;
  EXPECT_TRUE(Contains(scout.out, "the layers below an edge map drawn in ")) << scout.out;
  EXPECT_EQ(FilesIn(ck), (std::vector<std::string>{"checkpoint_00005.motes", "checkpoint_00020.motes",
                                                   "checkpoint_00040.motes", "checkpoint_00060.motes"}));
  const auto again = RunMotes({"scout", scene, "--checkpoints", ck, "--frames", "5-60", "--checkpoint-every", "20"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Contains(again.out, "every checkpoint of frames 5-60 is in " + ck + " already")) << again.out;

  const auto whole =
      RunMotes({"render", scene, "-o", dir / "whole", "--frames", "40-44", "--no-preview", "--no-sheet"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto chunk = RunMotes({"render", scene, "-o", dir / "chunk", "--frames", "40-44", "--checkpoints", ck,
                               "--checkpoint-every", "20", "--no-preview", "--no-sheet"});
  ASSERT_EQ(chunk.status, 0) << chunk.err;
  EXPECT_TRUE(Contains(chunk.out, "started from checkpoint " + ck + "/checkpoint_00040.motes")) << chunk.out;
  EXPECT_FALSE(Contains(chunk.out, "replayed")) << chunk.out;
  for (const std::string& name : FilesIn(dir / "whole")) {
    EXPECT_TRUE(ReadFile(dir / ("whole/" + name)) == ReadFile(dir / ("chunk/" + name))) << name;
  }
}

}  // namespace
}  // namespace motes::host
