// The farm's steps as Slurm jobs: the sbatch command lines (each an
// argument vector, run without a shell), their submission, and the queue's
// view of them (squeue). The scout runs first, the chunks as a job array
// that waits for it (afterok), the assembly after every chunk. Each job
// works in the farm's log folder (--chdir), so its log names (--output)
// hold no path of the user's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/farm/farm_plan.h"

namespace motes::host {

class SlurmEngine {
 public:
  // The state Queue gives a task that waits on a job that failed.
  static constexpr const char kNeverStarts[] = "NEVER-STARTS";

  // sbatch's arguments for each step; `after` names the jobs it waits
  // for, "ID" or "ID_TASK" (empty: none).
  static std::vector<std::string> ScoutArgs(const FarmPlan& plan);
  static std::vector<std::string> ChunksArgs(const FarmPlan& plan, const std::vector<int32_t>& chunks,
                                             const std::vector<std::string>& after);
  static std::vector<std::string> AssembleArgs(const FarmPlan& plan, const std::vector<std::string>& after);

  // "0-7", "1,3,5-6".
  static std::string ArraySpec(const std::vector<int32_t>& indices);

  // Runs sbatch (--parsable); the job id, or false with a reason.
  static bool Submit(const std::vector<std::string>& args, std::string* job, std::string* error);
  // The job's tasks still waiting or running, by task (-1 for a job that
  // is no array): "PENDING", "RUNNING" and so on, or kNeverStarts. False
  // when squeue cannot be asked.
  static bool Queue(const std::string& job, std::map<int32_t, std::string>* states, std::string* error);
  static bool Cancel(const std::string& job, std::string* error);
};

}  // namespace motes::host
