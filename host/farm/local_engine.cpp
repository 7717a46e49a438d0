/*
 * Runs a farm's steps as child processes on this machine, in the order scout, chunks, assembly.
 * Launch starts a step's script with the Slurm variables set, and Record appends each ended step
 * to the jobs file, where the farm's status is later read from. Chunks run side by side up to a
 * limit, with a map from process to chunk telling which one ended.
 */
#include "host/farm/local_engine.h"

#include <algorithm>
#include <map>
#include <sys/types.h>
#include <sys/wait.h>

#include "host/farm/farm_jobs.h"
#include "host/io/child_process.h"

namespace motes::host {
namespace {

struct Step {
  std::string name;  // "scout", "chunk", "assemble"
  int32_t index = 0;
};

// Every chunk shares the one "chunks" script and learns which it is from SLURM_ARRAY_TASK_ID;
// chunk 3 logs to chunk-3-local.log. The callers take a negative result as a failed start.
pid_t Launch(const FarmPlan& plan, const Step& step, std::string* error) {
  std::string script = step.name == "chunk" ? "chunks" : step.name;
  const std::string log =
      plan.LogFolder() + "/" +
      (step.name == "chunk" ? "chunk-" + std::to_string(step.index) + "-local" : step.name + "-local") + ".log";
  return ChildProcess::Start(
      {"/bin/bash", plan.ScriptPath(script)},
      {{"SLURM_ARRAY_TASK_ID", std::to_string(step.index)}, {"SLURM_CPUS_PER_TASK", std::to_string(plan.cpusPerTask)}},
      log, error);
}

// Writes a line such as "ended chunk 3 0". A failed append is ignored so that it does not stop the
// run.
void Record(const FarmPlan& plan, const Step& step, int status) {
  std::string ignored;
  FarmJobs::Append(plan.JobsFile(),
                   "ended " + step.name + " " + std::to_string(step.index) + " " + std::to_string(status), &ignored);
}

}  // namespace

// The error text should be empty on entry, because the scout's message is filled in only then.
bool LocalEngine::Run(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks, int32_t atOnce,
                      std::FILE* out, std::string* error) {
  std::string why;
  bool ok = true;
  const auto runOne = [&](const Step& step) {
    const pid_t pid = Launch(plan, step, &why);
    if (pid < 0) {
      *error = why;
      return false;
    }
    const int status = ChildProcess::Wait(pid);
    Record(plan, step, status);
    std::fprintf(out, "motes farm: %s %s (status %d)\n", step.name.c_str(), status == 0 ? "done" : "failed", status);
    std::fflush(out);
    return status == 0;
  };
  if (scout && !runOne({"scout", 0})) {
    ok = false;
    if (error->empty()) *error = "the scout failed; see " + plan.LogFolder() + "/scout-local.log";
  }
  std::map<pid_t, int32_t> running;
  std::size_t next = 0;
  std::vector<int32_t> failed;
  while (next < chunks.size() || !running.empty()) {
    // A limit of zero or less counts as one, otherwise no chunk would ever start.
    while (next < chunks.size() && static_cast<int32_t>(running.size()) < std::max(atOnce, 1)) {
      const Step step{"chunk", chunks[next]};
      const pid_t pid = Launch(plan, step, &why);
      if (pid < 0) {
        *error = why;
        failed.push_back(chunks[next]);
      } else {
        running[pid] = chunks[next];
      }
      ++next;
    }
    // Reached with nothing running only when every remaining launch failed, so there is no child
    // to wait for and the outer loop ends.
    if (running.empty()) continue;
    int raw = 0;
    // Takes whichever child ends first, which frees its slot at once; a process not in the map is
    // passed over.
    const pid_t ended = ::waitpid(-1, &raw, 0);
    auto it = running.find(ended);
    if (it == running.end()) continue;
    // Follows the shell's convention for signals: a chunk killed by signal 9 is recorded as 137.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    Record(plan, {"chunk", it->second}, status);
    std::fprintf(out, "motes farm: chunk %d %s (status %d)\n", it->second, status == 0 ? "done" : "failed", status);
    std::fflush(out);
    if (status != 0) failed.push_back(it->second);
    running.erase(it);
  }
  if (!failed.empty()) {
    *error = std::to_string(failed.size()) + " chunk" + (failed.size() == 1 ? "" : "s") +
             " failed; see their logs in " + plan.LogFolder() + ", then motes farm resubmit " + plan.output;
    return false;
  }
  if (!runOne({"assemble", 0})) {
    *error = "the assembly failed; see " + plan.LogFolder() + "/assemble-local.log";
    return false;
  }
  // Still false after a failed scout, even when the chunks and the assembly succeeded.
  return ok;
}

}  // namespace motes::host
