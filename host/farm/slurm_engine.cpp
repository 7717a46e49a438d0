/*
 * Builds the sbatch command lines for a farm's three steps and runs Slurm's command-line tools to
 * submit, query and cancel jobs. The argument builders share Common and start nothing themselves;
 * Submit runs what they return and yields the job's ID, which can be passed as a dependency to a
 * later step. Queue turns squeue's compact text into one state per array task. Nothing is kept
 * between calls.
 */
#include "host/farm/slurm_engine.h"

#include <charconv>
#include <sstream>

#include "host/io/child_process.h"

namespace motes::host {
namespace {

// The options shared by all steps. The log names are relative and land in the log folder through
// --chdir. The plan's own arguments come after the built-in ones, and callers must add the script
// path last, because sbatch hands whatever follows the script to the script itself.
std::vector<std::string> Common(const FarmPlan& plan, const std::string& step, const std::string& log, int32_t cpus,
                                const std::vector<std::string>& after) {
  std::vector<std::string> args = {"sbatch",
                                   "--parsable",
                                   "--job-name=motes-" + step,
                                   "--chdir=" + plan.LogFolder(),
                                   "--output=" + log,
                                   "--cpus-per-task=" + std::to_string(cpus)};
  if (!plan.partition.empty()) args.push_back("--partition=" + plan.partition);
  if (!plan.timeLimit.empty()) args.push_back("--time=" + plan.timeLimit);
  if (!after.empty()) {
    // afterok holds the job until every one listed has exited with 0, for example
    // "--dependency=afterok:12:15".
    std::string dependency = "--dependency=afterok";
    for (const std::string& job : after) dependency += ":" + job;
    args.push_back(dependency);
  }
  args.insert(args.end(), plan.sbatchArgs.begin(), plan.sbatchArgs.end());
  return args;
}

// The whole text must be a number that fits: "12a", " 12" and an empty string are refused. The
// value may have been changed even on failure, so test the result first.
bool ParseInt(const std::string& text, int32_t* value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

}  // namespace

// Folds neighbours that rise by one into ranges: 1, 2, 3, 7 becomes "1-3,7". The list should be
// ascending, since unsorted indices are not gathered into ranges; an empty list gives an empty
// string.
std::string SlurmEngine::ArraySpec(const std::vector<int32_t>& indices) {
  std::string spec;
  for (std::size_t i = 0; i < indices.size();) {
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!spec.empty()) spec += ",";
    spec += std::to_string(indices[i]);
    if (j > i) spec += "-" + std::to_string(indices[j]);
    i = j + 1;
  }
  return spec;
}

std::vector<std::string> SlurmEngine::ScoutArgs(const FarmPlan& plan) {
  // The scout is one thread.
  std::vector<std::string> args = Common(plan, "scout", "scout-%j.log", 1, {});
  args.push_back(plan.ScriptPath("scout"));
  return args;
}

std::vector<std::string> SlurmEngine::ChunksArgs(const FarmPlan& plan, const std::vector<int32_t>& chunks,
                                                 const std::vector<std::string>& after) {
  // In the log name Slurm replaces %a with the task's index and %A with the array's job ID, so
  // each task gets its own file.
  std::vector<std::string> args = Common(plan, "chunks", "chunk-%a-%A.log", plan.cpusPerTask, after);
  // Position 2 is right after "sbatch" and "--parsable"; this relies on Common putting those two
  // first.
  args.insert(args.begin() + 2, "--array=" + ArraySpec(chunks));
  args.push_back(plan.ScriptPath("chunks"));
  return args;
}

std::vector<std::string> SlurmEngine::AssembleArgs(const FarmPlan& plan, const std::vector<std::string>& after) {
  std::vector<std::string> args = Common(plan, "assemble", "assemble-%j.log", plan.cpusPerTask, after);
  args.push_back(plan.ScriptPath("assemble"));
  return args;
}

bool SlurmEngine::Submit(const std::vector<std::string>& args, std::string* job, std::string* error) {
  const ChildProcess::Result r = ChildProcess::Run(args);
  if (!r.started) {
    *error = r.error;
    return false;
  }
  // --parsable: "ID" or "ID;CLUSTER".
  std::string id = r.out.substr(0, r.out.find_first_of(";\n"));
  int32_t number = 0;
  // Even with status 0 the output must be a plain number, so that no other text is passed on as a
  // job ID.
  if (r.status != 0 || !ParseInt(id, &number)) {
    *error = "sbatch failed (status " + std::to_string(r.status) + ")" + (r.out.empty() ? "" : ": " + r.out);
    return false;
  }
  *job = id;
  return true;
}

// Fills the map with task index to state, and returns false only when squeue could not be started.
bool SlurmEngine::Queue(const std::string& job, std::map<int32_t, std::string>* states, std::string* error) {
  states->clear();
  // One line per task or group of waiting tasks: "123_4 RUNNING None",
  // "123_[5-7,9] PENDING Dependency", "123 PENDING Priority".
  const ChildProcess::Result r = ChildProcess::Run({"squeue", "-h", "-j", job, "-o", "%i %T %r"});
  if (!r.started || r.status != 0) {
    // An ended job is no longer known to squeue once the controller has
    // forgotten it: an error that says so means "nothing waiting".
    if (r.started) return true;
    *error = r.error;
    return false;
  }
  std::istringstream lines(r.out);
  std::string id, state, reason;
  while (lines >> id >> state >> reason) {
    // Waiting on a job that failed: it will never start.
    if (state == "PENDING" && reason == "DependencyNeverSatisfied") state = kNeverStarts;
    const std::size_t underscore = id.find('_');
    // No underscore means the job is not split into tasks; its state goes under -1, which no array
    // index uses.
    if (underscore == std::string::npos) {
      (*states)[-1] = state;
      continue;
    }
    std::string tasks = id.substr(underscore + 1);
    // "[5-7,9]" becomes "5-7,9"; a single task such as "4" has no brackets and stays as it is.
    if (!tasks.empty() && tasks.front() == '[') tasks = tasks.substr(1, tasks.find(']') - 1);
    // Strip a "%limit" suffix.
    tasks = tasks.substr(0, tasks.find('%'));
    std::istringstream parts(tasks);
    std::string part;
    while (std::getline(parts, part, ',')) {
      const std::size_t dash = part.find('-');
      int32_t a = 0, b = 0;
      if (dash == std::string::npos) {
        // A piece that is not a number is skipped without failing the query.
        if (ParseInt(part, &a)) (*states)[a] = state;
      } else if (ParseInt(part.substr(0, dash), &a) && ParseInt(part.substr(dash + 1), &b)) {
        // Both ends are included, so 5-7 sets tasks 5, 6 and 7. The cap keeps a huge range from
        // adding more than 100000 entries.
        for (int32_t t = a; t <= b && t - a < 100000; ++t) (*states)[t] = state;
      }
    }
  }
  return true;
}

bool SlurmEngine::Cancel(const std::string& job, std::string* error) {
  const ChildProcess::Result r = ChildProcess::Run({"scancel", job});
  if (r.started && r.status == 0) return true;
  *error = r.started ? "scancel " + job + " failed (status " + std::to_string(r.status) + ")" : r.error;
  return false;
}

}  // namespace motes::host
