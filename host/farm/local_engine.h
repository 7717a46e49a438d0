// The farm's plan run as processes on this machine: the same three scripts
// Slurm runs, each through bash with the variables an array task sees
// (SLURM_ARRAY_TASK_ID, SLURM_CPUS_PER_TASK): the scout, then the chunks,
// as many at once as the machine's cores hold at the plan's CPUs per task,
// then the assembly once every chunk has succeeded. Each step's log goes
// where Slurm's would, and how it ended into the farm's record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/farm/farm_plan.h"

namespace motes::host {

class LocalEngine {
 public:
  // Runs the scout (when asked), the chunks given, and the assembly;
  // progress lines go to `out`. False (with what failed in `error`) when a
  // step failed; the steps after a failed scout still run (the chunks then
  // replay from the scene's start), the assembly only after every chunk.
  static bool Run(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks, int32_t atOnce, std::FILE* out,
                  std::string* error);
};

}  // namespace motes::host
