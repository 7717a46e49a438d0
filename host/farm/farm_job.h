// One `motes farm`: works out the plan for a scene (its frames cut into
// chunks on multiples of the chunk size), writes it and the three job
// scripts into the output folder's farm folder, and hands the steps to the
// engine: sbatch for Slurm, or processes here. Also resubmits the chunks
// that failed, alone, with an assembly after them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/farm/farm_plan.h"
#include "host/scene/module_loader.h"

namespace motes::host {

struct FarmOptions {
  std::string scenePath;
  std::string output;
  int32_t chunk = 0;
  std::string engine = "slurm";
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  bool hasSeed = false;
  uint32_t seed = 1;
  int32_t checkpointEvery = 0;  // 0: the chunk size
  std::string partition;
  int32_t cpusPerTask = 1;
  std::string timeLimit;
  std::vector<std::string> sbatchArgs;
  std::string video;  // a video file the assembly writes too
  bool dryRun = false;
};

class FarmJob {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kBadInput = 2;

  FarmJob(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  // Plans and submits (or runs, or with --dry-run prints) a farm render.
  int Start(const ModuleLoader& module, const std::string& motesProgram, const FarmOptions& options);
  // Prints where the farm in `output` stands.
  int Status(const std::string& output);
  // Submits the chunks given (none: every failed one) again, and an
  // assembly after them.
  int Resubmit(const std::string& output, const std::vector<int32_t>& chunks);

 private:
  void Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }
  // Writes the plan and the scripts; false after saying why.
  bool WriteFiles(const FarmPlan& plan);
  // The Slurm steps: the scout (when `scout`), the chunks, the assembly.
  int SubmitSlurm(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks,
                  const std::vector<std::string>& alsoAwait, const std::string& cancelAssembly);
  int RunLocal(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks);

  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
