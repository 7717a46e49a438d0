// Where a farm stands, from what is on disk (the frames in place, the runs
// writing into the folder, the farm's record) and, for Slurm, the queue:
// each chunk done, running, waiting or failed, and the assembly's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/farm/farm_plan.h"

namespace motes::host {

class FarmStatus {
 public:
  enum class State { kDone, kRunning, kWaiting, kFailed };

  struct ChunkState {
    FarmPlan::Chunk chunk;
    State state = State::kWaiting;
    int64_t complete = 0;  // frames of it in place
    std::string job;       // the job it was last submitted in
  };

  // Reads the plan and the record of the farm in `output`; false with a
  // reason.
  bool Read(const std::string& output, std::string* error);

  const FarmPlan& Plan() const { return plan_; }
  const std::vector<ChunkState>& Chunks() const { return chunks_; }
  std::vector<int32_t> Failed() const;
  // The chunks not done (failed, waiting or running) whose jobs Slurm
  // still holds, as "ID_TASK" (what an assembly submitted again waits
  // for).
  std::vector<std::string> Outstanding() const;
  const std::string& AssembleJob() const { return assembleJob_; }
  // "done", "running", "waiting", "failed" or "not run".
  const std::string& Assembly() const { return assembly_; }
  static const char* Name(State state);
  // The report `motes farm status` prints.
  std::string Report() const;

 private:
  FarmPlan plan_;
  std::vector<ChunkState> chunks_;
  std::string assembly_;
  std::string assembleJob_;
  std::string queueProblem_;
};

}  // namespace motes::host
