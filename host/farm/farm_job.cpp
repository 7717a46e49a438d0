/*
 * Turns a scene and its options into a farm plan and gets it carried out. Start loads the scene
 * for its frame range, fills the plan, writes it with its scripts and hands it to Slurm or to the
 * local engine. Status and Resubmit begin instead from what an earlier Start left in the output
 * folder. Both engines note their steps in the jobs file, which links one invocation to the next.
 * Errors go to one stream and reports to the other, and each public method returns an exit status.
 */
#include "host/farm/farm_job.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "host/farm/batch_script.h"
#include "host/farm/farm_jobs.h"
#include "host/farm/farm_status.h"
#include "host/farm/local_engine.h"
#include "host/farm/slurm_engine.h"
#include "host/io/output_file.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

// Makes a path independent of the current directory, since the plan and scripts are used later by
// other processes. The clean-up is purely textual: in /work, out/../a becomes /work/a. If the
// current directory cannot be found, the path is returned as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// Commit runs only after the whole text was written. The chain stops at the first step that fails,
// whose reason is then in error.
bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  OutputFile file;
  return file.Open(path, error) && file.Write(text, error) && file.Commit(error);
}

std::vector<int32_t> AllChunks(const FarmPlan& plan) {
  std::vector<int32_t> all;
  for (const FarmPlan::Chunk& c : plan.Chunks()) all.push_back(c.index);
  return all;
}

}  // namespace

bool FarmJob::WriteFiles(const FarmPlan& plan) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Creating the log folder also creates the output and farm folders above it. Success is judged
  // by whether the folder exists afterwards, so one left by an earlier farm is fine.
  fs::create_directories(plan.LogFolder(), ec);
  if (!fs::is_directory(plan.LogFolder(), ec)) {
    Error(plan.LogFolder() + ": cannot create the farm's folders");
    return false;
  }
  std::string why;
  // All four texts are built before the first file is written. A failure part way leaves the
  // earlier files in place, but Start then submits nothing.
  const std::pair<std::string, std::string> files[] = {
      {plan.PlanFile(), plan.Save()},
      {plan.ScriptPath("scout"), plan.ScoutScript()},
      {plan.ScriptPath("chunks"), plan.ChunksScript()},
      {plan.ScriptPath("assemble"), plan.AssembleScript()},
  };
  for (const auto& [path, text] : files) {
    if (!WriteText(path, text, &why)) {
      Error(path + ": " + why);
      return false;
    }
  }
  return true;
}

int FarmJob::Start(const ModuleLoader& module, const std::string& motesProgram, const FarmOptions& options) {
  FarmPlan plan;
  {
    // The scene's frames (and that it loads at all) before anything is
    // written or submitted.
    RenderHost host;
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.LoadFile(options.scenePath, &problem)) {
      Error(problem.Format());
      return kBadInput;
    }
    const SceneSettings& s = scene.Settings();
    // Kept apart from first: chunk boundaries are counted from the scene's start even when only
    // part of the scene is rendered.
    plan.sceneStart = s.start;
    plan.first = s.start;
    plan.last = s.end;
    if (options.hasRange) {
      if (const std::string outside = s.RangeProblem(options.first, options.last); !outside.empty()) {
        Error(options.scenePath + ": " + outside);
        return kBadInput;
      }
      plan.first = options.first;
      plan.last = options.last;
    }
  }
  plan.scene = Absolute(options.scenePath);
  plan.output = Absolute(options.output);
  plan.motes = Absolute(motesProgram);
  plan.module = Absolute(module.Path());
  plan.chunk = options.chunk;
  plan.hasSeed = options.hasSeed;
  plan.seed = options.seed;
  // Zero is resolved here, before the plan is saved, because FarmPlan::Load refuses an interval
  // below 1.
  plan.checkpointEvery = options.checkpointEvery > 0 ? options.checkpointEvery : options.chunk;
  plan.engine = options.engine;
  plan.partition = options.partition;
  plan.cpusPerTask = options.cpusPerTask;
  plan.timeLimit = options.timeLimit;
  plan.sbatchArgs = options.sbatchArgs;
  // An empty name means no video and has to stay empty, as the plan tests for exactly that.
  plan.video = options.video.empty() ? std::string() : Absolute(options.video);
  const std::vector<int32_t> chunks = AllChunks(plan);

  // Comes before the check for a farm at work and before any file is written, so a dry run works
  // on a busy folder and leaves it unchanged.
  if (options.dryRun) {
    std::string text;
    const std::pair<std::string, std::string> scripts[] = {
        {"scout", plan.ScoutScript()}, {"chunks", plan.ChunksScript()}, {"assemble", plan.AssembleScript()}};
    for (const auto& [step, script] : scripts) text += "==> " + plan.ScriptPath(step) + " <==\n" + script + "\n";
    if (plan.engine == "slurm") {
      text += "==> submitted with <==\n";
      text += BatchScript::Command(SlurmEngine::ScoutArgs(plan)) + "\n";
      text += BatchScript::Command(SlurmEngine::ChunksArgs(plan, chunks, {"SCOUT"})) + "\n";
      text += BatchScript::Command(SlurmEngine::AssembleArgs(plan, {"CHUNKS"})) + "\n";
      text += "(SCOUT and CHUNKS stand for the job ids sbatch gives)\n";
    }
    std::fputs(text.c_str(), out_);
    return kOk;
  }

  // A farm already at work in the folder is not planned over.
  FarmStatus existing;
  std::string why;
  // If Read fails, the folder counts as having no farm at work, and the reason is dropped.
  if (existing.Read(plan.output, &why)) {
    for (const FarmStatus::ChunkState& c : existing.Chunks()) {
      // A waiting chunk blocks the new plan only when it has a job; without one, nothing is queued
      // that would render it.
      if (c.state == FarmStatus::State::kRunning || (c.state == FarmStatus::State::kWaiting && !c.job.empty())) {
        Error(plan.output + ": a farm is at work in this folder (chunk " + std::to_string(c.chunk.index) + " is " +
              FarmStatus::Name(c.state) + "); see motes farm status " + plan.output);
        return kFailure;
      }
    }
  }
  if (!WriteFiles(plan)) return kFailure;
  std::error_code ec;
  // Load would otherwise mix the job ids and endings of the earlier farm with those of this one. A
  // missing file is no error here.
  std::filesystem::remove(plan.JobsFile(), ec);
  if (plan.engine == "local") return RunLocal(plan, true, chunks);
  return SubmitSlurm(plan, true, chunks, {}, "");
}

// Submits in dependency order, since each job is given the ids of those it waits for. Each id is
// recorded right after its submission, so when a later one fails the jobs already queued can still
// be found.
int FarmJob::SubmitSlurm(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks,
                         const std::vector<std::string>& alsoAwait, const std::string& cancelAssembly) {
  std::string why, scoutJob, chunksJob, assembleJob;
  if (scout) {
    if (!SlurmEngine::Submit(SlurmEngine::ScoutArgs(plan), &scoutJob, &why)) {
      Error("cannot submit the scout: " + why);
      return kFailure;
    }
    FarmJobs::Append(plan.JobsFile(), "scout " + scoutJob, &why);
  }
  if (!cancelAssembly.empty()) {
    // Waiting on chunks that failed, it would never start.
    SlurmEngine::Cancel(cancelAssembly, &why);
  }
  // A resubmission has no new scout, so its chunks are given nothing to wait for.
  const std::vector<std::string> afterScout = scout ? std::vector<std::string>{scoutJob} : std::vector<std::string>{};
  if (!SlurmEngine::Submit(SlurmEngine::ChunksArgs(plan, chunks, afterScout), &chunksJob, &why)) {
    Error("cannot submit the chunks: " + why);
    return kFailure;
  }
  FarmJobs::Append(plan.JobsFile(), "chunks " + chunksJob + " " + SlurmEngine::ArraySpec(chunks), &why);
  // The assembly covers the plan's whole frame range, so it also waits for the earlier jobs in
  // alsoAwait and not just for the chunks submitted here.
  std::vector<std::string> after = {chunksJob};
  after.insert(after.end(), alsoAwait.begin(), alsoAwait.end());
  if (!SlurmEngine::Submit(SlurmEngine::AssembleArgs(plan, after), &assembleJob, &why)) {
    Error("cannot submit the assembly: " + why);
    return kFailure;
  }
  FarmJobs::Append(plan.JobsFile(), "assemble " + assembleJob, &why);
  std::string line = "motes farm: submitted ";
  if (scout) line += "the scout as job " + scoutJob + ", ";
  line += std::to_string(chunks.size()) + " chunk" + (chunks.size() == 1 ? "" : "s") + " as job array " + chunksJob +
          " (" + SlurmEngine::ArraySpec(chunks) + "), the assembly as job " + assembleJob + "\n" +
          "motes farm: motes farm status " + plan.output + " tells how far they are\n";
  std::fputs(line.c_str(), out_);
  return kOk;
}

// Runs the steps on this machine and returns when the engine is done. The steps are recorded as
// local beforehand, so the record already shows them while they run.
int FarmJob::RunLocal(const FarmPlan& plan, bool scout, const std::vector<int32_t>& chunks) {
  std::string why;
  if (scout) FarmJobs::Append(plan.JobsFile(), "scout local", &why);
  FarmJobs::Append(plan.JobsFile(), "chunks local " + SlurmEngine::ArraySpec(chunks), &why);
  FarmJobs::Append(plan.JobsFile(), "assemble local", &why);
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. With 16
  // cores and 4 per task the engine is given 4; with 2 cores and 4 per task the division gives 0,
  // which is raised to 1.
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  if (!LocalEngine::Run(plan, scout, chunks, std::max(1, cores / std::max(plan.cpusPerTask, 1)), out_, &why)) {
    Error(why);
    return kFailure;
  }
  std::fputs(("motes farm: frames " + std::to_string(plan.first) + "-" + std::to_string(plan.last) +
              ", sheet and preview in " + plan.output + "\n")
                 .c_str(),
             out_);
  return kOk;
}

int FarmJob::Status(const std::string& output) {
  FarmStatus status;
  std::string why;
  if (!status.Read(Absolute(output), &why)) {
    Error(why);
    return kBadInput;
  }
  std::fputs(status.Report().c_str(), out_);
  return kOk;
}

// Uses the plan saved in the folder, so the chunks are rendered again with their original
// settings. The whole list is checked before anything is cancelled or submitted: one bad index
// refuses them all.
int FarmJob::Resubmit(const std::string& output, const std::vector<int32_t>& chunks) {
  FarmStatus status;
  std::string why;
  if (!status.Read(Absolute(output), &why)) {
    Error(why);
    return kBadInput;
  }
  std::vector<int32_t> again = chunks.empty() ? status.Failed() : chunks;
  if (again.empty()) {
    std::fputs(("motes farm: no chunk of " + status.Plan().output + " has failed\n").c_str(), out_);
    return kOk;
  }
  for (int32_t index : again) {
    // Has to come before the lookups below, which use the index unchecked. With five chunks, 0 to
    // 4 pass.
    if (index < 0 || index >= static_cast<int32_t>(status.Chunks().size())) {
      Error("the farm has no chunk " + std::to_string(index) + " (0-" + std::to_string(status.Chunks().size() - 1) +
            ")");
      return kBadInput;
    }
    const FarmStatus::State state = status.Chunks()[static_cast<std::size_t>(index)].state;
    // The same rule as in Start. Resubmitting such a chunk would set two tasks to work on the same
    // frames.
    if (state == FarmStatus::State::kRunning ||
        (state == FarmStatus::State::kWaiting && !status.Chunks()[static_cast<std::size_t>(index)].job.empty())) {
      Error("chunk " + std::to_string(index) + " is " + FarmStatus::Name(state) + " already");
      return kFailure;
    }
  }
  std::sort(again.begin(), again.end());
  if (status.Plan().engine == "local") return RunLocal(status.Plan(), false, again);
  // Tasks still queued behind a failed scout would never start.
  for (int32_t index : again) {
    const std::string& job = status.Chunks()[static_cast<std::size_t>(index)].job;
    // Slurm names one task of an array JOB_INDEX, so 4711_3 cancels chunk 3 alone and leaves the
    // rest of job 4711 as it is.
    if (!job.empty()) SlurmEngine::Cancel(job + "_" + std::to_string(index), &why);
  }
  // The checkpoints of the first run are used again, so there is no scout. The old assembly is
  // handed over to be cancelled and replaced by one that waits for the new chunks.
  return SubmitSlurm(status.Plan(), false, again, status.Outstanding(), status.AssembleJob());
}

}  // namespace motes::host
