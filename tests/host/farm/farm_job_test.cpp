// motes farm with the local engine: the same scripts Slurm runs, as
// processes here. The files equal one render's; a chunk that fails is told
// by the status and resubmitted alone.
#include "host/farm/farm_job.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::FilesIn;
using testing::ReadFile;
using testing::RunMotes;
using testing::TempFolder;

// The one output folder goes through a farm that fails, a status report and a resubmit once the
// obstacle is gone, so each step relies on what the one before left on disk.
TEST(FarmJobTest, AFarmOfProcessesWritesTheFilesOfOneRenderAndResubmitsAFailedChunkAlone) {
  TempFolder dir;
  const std::string scene = testing::ScenesDir() + "/edges.xml";
  // A folder name no shell must see unquoted.
  const std::string out = dir / "farm 'out' $(touch x)";
  // Chunk 2 (frames 30-44) cannot write frame 37. One CPU each, so each
  // chunk writes its frames in order and stops there.
  fs::create_directories(out + "/frame_00037.png");
  // A folder already has the name of frame 37, so no file can take its place. Sixty frames at 15 a
  // chunk make chunks 0 to 3, and 37 / 15 falls in chunk 2.
  const auto farm = RunMotes(
      {"farm", scene, "-o", out, "--frames", "0-59", "--chunk", "15", "--engine", "local", "--cpus-per-task", "1"});
  EXPECT_EQ(farm.status, 1) << farm.err;
  EXPECT_TRUE(Contains(farm.out, "motes farm: chunk 2 failed")) << farm.out;
  EXPECT_TRUE(Contains(farm.err, "1 chunk failed")) << farm.err;
  const auto status = RunMotes({"farm", "status", out});
  // Reporting a failed chunk is a successful report: status exits 0 where the farm itself exited
  // 1.
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(Contains(status.out, "4 chunks of frames 0-59 (local): 3 done, 0 running, 0 waiting, 1 failed"))
      << status.out;
  // Frames 30 to 36 were written before the stop, which makes 7; the folder named like frame 37 is
  // not counted.
  EXPECT_TRUE(Contains(status.out, "chunk   2  frames    30-44     failed   7 of 15 frames in place")) << status.out;
  EXPECT_TRUE(Contains(status.out, "assembly: not run")) << status.out;

  // fs::remove takes away a folder only when it is empty, as this one is.
  fs::remove(out + "/frame_00037.png");
  const auto again = RunMotes({"farm", "resubmit", out});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("chunk 0"), std::string::npos) << "only the failed one: " << again.out;
  EXPECT_TRUE(Contains(again.out, "motes farm: chunk 2 done")) << again.out;
  // 15 frames less the 7 in place leaves 8 (37 to 44), while the brackets still give the chunk's
  // whole range.
  EXPECT_TRUE(Contains(ReadFile(out + "/.motes-farm/logs/chunk-2-local.log"), "8 frames (30-44)"))
      << "it rendered only the frames not in place";
  const auto after = RunMotes({"farm", "status", out});
  EXPECT_TRUE(Contains(after.out, "4 done, 0 running, 0 waiting, 0 failed")) << after.out;
  EXPECT_TRUE(Contains(after.out, "assembly: done")) << after.out;

  // Sheet and preview are left on here, so the comparison also covers what the assembly step
  // makes.
  const auto one = RunMotes({"render", scene, "-o", dir / "one", "--frames", "0-59"});
  ASSERT_EQ(one.status, 0) << one.err;
  std::vector<std::string> farmed;
  for (const std::string& name : FilesIn(out)) {
    // The farm keeps its logs and other records under .motes-farm, which a single render has no
    // match for.
    if (name[0] != '.') farmed.push_back(name);
  }
  EXPECT_EQ(farmed, FilesIn(dir / "one"));
  for (const std::string& name : FilesIn(dir / "one")) {
    // Compared inside EXPECT_TRUE so that a mismatch names the file instead of printing its bytes.
    EXPECT_TRUE(ReadFile(out + "/" + name) == ReadFile(dir / ("one/" + name))) << name;
  }
  EXPECT_FALSE(fs::exists("x")) << "nothing in a path ran";
}

TEST(FarmJobTest, ADryRunPrintsTheScriptsAndWritesNothing) {
  TempFolder dir;
  const auto r = RunMotes({"farm", testing::ScenesDir() + "/edges.xml", "-o", dir / "out", "--chunk", "50", "--dry-run",
                           "--partition", "p1", "--sbatch-arg=--mem=1G"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --frames the whole scene is farmed: chunk 2 starts at 2 x 50 = 100, and the array 0-2
  // shows that it is the last.
  EXPECT_TRUE(Contains(r.out, "  2) frames=100-149 ;;")) << r.out;
  EXPECT_TRUE(Contains(r.out, "'--array=0-2'")) << r.out;
  EXPECT_TRUE(Contains(r.out, "'--mem=1G'")) << r.out;
  EXPECT_FALSE(fs::exists(dir / "out"));
  // Status finds no plan to read, which confirms that the dry run saved none.
  const auto none = RunMotes({"farm", "status", dir / "out"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(Contains(none.err, "no farm's plan here")) << none.err;
}

}  // namespace
}  // namespace motes::host
