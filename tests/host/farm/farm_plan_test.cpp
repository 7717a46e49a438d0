// A farm's plan: chunks on multiples of the chunk size from the scene's
// start, kept and read back whole, and scripts that hand every path to the
// program as exactly one argument, whatever it holds.
#include "host/farm/farm_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/farm/batch_script.h"
#include "host/farm/slurm_engine.h"
#include "host/io/child_process.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A plan whose paths hold quotes, a command substitution, backquotes, a line break and a glob,
// each of which a shell would act on if it were left bare. Only the argument test needs root to be
// a real folder, as it alone runs anything.
FarmPlan Plan(const std::string& root) {
  FarmPlan plan;
  plan.scene = root + "/scene's \"$(rm -rf ~)\" `x`.xml";
  plan.output = root + "/out put\n$HOME;*";
  plan.motes = root + "/argv.sh";
  plan.module = root + "/lib motes.so";
  // The range starts off a chunk border on purpose: borders count from sceneStart, not from first.
  plan.sceneStart = 10;
  plan.first = 15;
  plan.last = 79;
  plan.chunk = 30;
  plan.checkpointEvery = 30;
  plan.hasSeed = true;
  plan.seed = 4;
  plan.partition = "gpu";
  plan.cpusPerTask = 3;
  plan.timeLimit = "1:00:00";
  plan.sbatchArgs = {"--mem=4G", "--comment=a b"};
  plan.video = root + "/v.mp4";
  return plan;
}

TEST(FarmPlanTest, ChunksLieOnMultiplesOfTheirSizeFromTheScenesStart) {
  const FarmPlan plan = Plan("/x");
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const FarmPlan::Chunk& c : plan.Chunks()) got.emplace_back(c.first, c.last);
  // From 10 in steps of 30 the borders are 40 and 70. The first chunk is cut to 15-39 and the last
  // to 70-79, so only the middle one is full.
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{15, 39}, {40, 69}, {70, 79}}));
}

TEST(FarmPlanTest, APlanIsReadBackAsItWasSaved) {
  // A backslash before a letter could be mistaken for an escape when the plan is read back, just
  // as the line break in the output name could end its line early.
  const FarmPlan plan = Plan("/x\\y");
  FarmPlan read;
  std::string why;
  ASSERT_TRUE(read.Load(plan.Save(), &why)) << why;
  // Equal texts cover what Save writes, but a value Save dropped would be missing from both, so
  // two awkward fields are also compared directly.
  EXPECT_EQ(read.Save(), plan.Save());
  EXPECT_EQ(read.output, plan.output);
  EXPECT_EQ(read.sbatchArgs, plan.sbatchArgs);
  // A plan with a scene alone must be refused with a reason, not loaded half filled.
  EXPECT_FALSE(read.Load("scene /a\n", &why));
  EXPECT_NE(why.find("names no output"), std::string::npos) << why;
}

TEST(FarmPlanTest, EveryPathReachesTheProgramAsOneArgument) {
  TempFolder dir;
  FarmPlan plan = Plan(dir.Path().string());
  // Stands in for motes: prints its arguments, one per line, as bash sees
  // them (a line break inside an argument shows as "\n").
  WriteFile(plan.motes, "#!/bin/bash\nfor a in \"$@\"; do printf '%s\\n' \"${a//$'\\n'/\\\\n}\"; done\n");
  // A script started by its path needs the execute bit.
  ASSERT_EQ(::chmod(plan.motes.c_str(), 0755), 0);
  // Runs a script as an array task would be run, with the two variables Slurm sets: the task
  // number picks the chunk and the CPU count becomes --jobs. Each call overwrites step.sh.
  const auto run = [&](const std::string& script, const std::string& task) {
    WriteFile(dir / "step.sh", script);
    return ChildProcess::Run({"/bin/bash", dir / "step.sh"},
                             {{"SLURM_ARRAY_TASK_ID", task}, {"SLURM_CPUS_PER_TASK", "3"}});
  };
  const std::string output = dir.Path().string() + "/out put\\n$HOME;*";
  const std::string checkpoints = output + "/.motes-farm/checkpoints";
  const ChildProcess::Result chunk = run(plan.ChunksScript(), "1");
  ASSERT_EQ(chunk.status, 0) << chunk.out;
  EXPECT_EQ(chunk.out, "--module\n" + plan.module + "\nrender\n" + plan.scene + "\n-o\n" + output +
                           "\n--frames\n40-69\n--resume\n--no-sheet\n--no-preview\n--checkpoints\n" + checkpoints +
                           "\n--checkpoint-every\n30\n--jobs\n3\n--seed\n4\n");
  // The plan has chunks 0 to 2, so a task number beyond them must fail rather than render some
  // other range.
  EXPECT_NE(run(plan.ChunksScript(), "3").status, 0) << "no chunk 3";
  // The scout covers the whole range, not one chunk, with the same checkpoint folder, interval and
  // seed as the chunks that start from its files.
  const ChildProcess::Result scout = run(plan.ScoutScript(), "0");
  EXPECT_EQ(scout.out, "--module\n" + plan.module + "\nscout\n" + plan.scene + "\n--checkpoints\n" + checkpoints +
                           "\n--frames\n15-79\n--checkpoint-every\n30\n--seed\n4\n");
  const ChildProcess::Result assemble = run(plan.AssembleScript(), "0");
  EXPECT_EQ(assemble.out,
            "--module\n" + plan.module + "\nassemble\n" + output + "\n--frames\n15-79\n--video\n" + plan.video + "\n");
  // The sbatch lines: the job's own options, then the user's, then the script.
  const std::vector<std::string> args = SlurmEngine::ChunksArgs(plan, {0, 1, 2, 5}, {"12"});
  EXPECT_EQ(args.front(), "sbatch");
  // The script has to come last because sbatch passes whatever follows it to the script instead of
  // reading it as an option.
  EXPECT_EQ(args.back(), plan.ScriptPath("chunks"));
  for (const char* a : {"--array=0-2,5", "--partition=gpu", "--time=1:00:00", "--cpus-per-task=3",
                        "--dependency=afterok:12", "--mem=4G", "--comment=a b", "--output=chunk-%a-%A.log"}) {
    EXPECT_NE(std::find(args.begin(), args.end(), a), args.end()) << a;
  }
}

}  // namespace
}  // namespace motes::host
