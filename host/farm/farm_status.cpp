/*
 * Works out the state of a farm by combining its saved plan and job record with what is on disk
 * and, for Slurm, in the queue. Read gathers all of it once and settles a state for each chunk and
 * for the assembly. Failed, Outstanding and Report then only derive lists and text from those
 * stored results, so they show the moment Read ran and not the present. Read appends to the chunk
 * list without clearing it, so each object is meant to be read into once.
 */
#include "host/farm/farm_status.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>

#include "host/farm/farm_jobs.h"
#include "host/farm/slurm_engine.h"
#include "host/io/input_file.h"
#include "host/io/output_folder_lock.h"
#include "host/render/earlier_frames.h"
#include "host/render/frame_pattern.h"

namespace motes::host {
namespace {

constexpr int64_t kMaxPlanBytes = int64_t{1} << 20;

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* FarmStatus::Name(State state) {
  switch (state) {
    case State::kDone:
      return "done";
    case State::kRunning:
      return "running";
    case State::kWaiting:
      return "waiting";
    case State::kFailed:
      return "failed";
  }
  return "";
}

bool FarmStatus::Read(const std::string& output, std::string* error) {
  // A throwaway plan with just the output set, since the plan file's path is needed before the
  // real plan can be loaded.
  FarmPlan probe;
  probe.output = output;
  InputFile file;
  std::string text, why;
  if (!file.Open(probe.PlanFile(), &why) || !file.ReadAll(&text, kMaxPlanBytes, &why)) {
    *error = output + ": no farm's plan here (" + probe.PlanFile() + ": " + why + ")";
    return false;
  }
  if (!plan_.Load(text, error)) return false;
  FarmJobs jobs;
  if (!jobs.Load(plan_.JobsFile(), error)) return false;
  const bool slurm = plan_.engine == "slurm";
  // The queue's view of every job the chunks were last submitted in.
  std::map<std::string, std::map<int32_t, std::string>> queues;
  if (slurm) {
    // Resubmitted chunks can belong to a different job than the rest, so each distinct job is
    // asked about once and its answer shared by its chunks.
    for (const auto& [index, job] : jobs.ChunkJobs()) {
      if (queues.count(job) != 0) continue;
      // A queue that can't be asked does not fail Read; the last such reason is kept for Report to
      // print.
      if (!SlurmEngine::Queue(job, &queues[job], &why)) queueProblem_ = why;
    }
  }
  FramePattern pattern;
  std::vector<int32_t> onDisk = EarlierFrames::Find(plan_.output, pattern);
  const std::vector<OutputFolderLock::Run> runs = OutputFolderLock::Running(plan_.output);
  for (const FarmPlan::Chunk& c : plan_.Chunks()) {
    ChunkState s;
    s.chunk = c;
    for (int32_t f : onDisk) s.complete += f >= c.first && f <= c.last ? 1 : 0;
    // Two inclusive ranges overlap when each starts no later than the other ends: a claim on 40-60
    // touches chunk 50-99 because 40 <= 99 and 50 <= 60.
    const bool claimed = std::any_of(runs.begin(), runs.end(), [&c](const OutputFolderLock::Run& r) {
      return r.claim.first <= c.last && c.first <= r.claim.last;
    });
    auto job = jobs.ChunkJobs().find(c.index);
    std::string queued;
    if (job != jobs.ChunkJobs().end()) {
      s.job = job->second;
      auto q = queues.find(job->second);
      if (q != queues.end() && q->second.count(c.index) != 0) queued = q->second.at(c.index);
    }
    int status = 0;
    const bool ended = jobs.Ended("chunk", c.index, &status);
    // The order of these tests matters. A live run comes first, so a chunk still being written is
    // not called done even when all its frames are present, and finished frames come before
    // anything the queue says about waiting.
    if (claimed || queued == "RUNNING" || queued == "COMPLETING") {
      s.state = State::kRunning;
    } else if (s.complete == int64_t{c.last} - c.first + 1) {
      s.state = State::kDone;
    } else if (queued == SlurmEngine::kNeverStarts) {
      // Its job waits on a scout that failed; resubmitting cancels it.
      s.state = State::kFailed;
    } else if (!queued.empty()) {
      s.state = State::kWaiting;
    } else if (slurm ? job != jobs.ChunkJobs().end() : ended) {
      // Frames are missing and nothing is left to make them: under Slurm the recorded job no
      // longer lists this chunk, locally the record says it ended, whatever its status.
      s.state = State::kFailed;
    } else {
      // Never submitted under Slurm, or with no recorded end locally.
      s.state = State::kWaiting;
    }
    chunks_.push_back(s);
  }
  assembleJob_ = jobs.Assemble();
  const bool summary = Exists(plan_.output + "/sheet.png") && Exists(plan_.output + "/preview.webp");
  std::map<int32_t, std::string> queue;
  int status = 0;
  // An empty map means the job has left the queue, and the files then decide. The assembly is no
  // array, so its one entry sits under key -1 and begin() finds it.
  if (slurm && !assembleJob_.empty() && SlurmEngine::Queue(assembleJob_, &queue, &why) && !queue.empty()) {
    assembly_ = queue.begin()->second == "RUNNING" ? "running" : "waiting";
  } else if (!slurm) {
    // Exit status 0 alone is not enough; both summary files must exist too.
    assembly_ = !jobs.Ended("assemble", 0, &status) ? "not run" : status == 0 && summary ? "done" : "failed";
  } else if (summary) {
    assembly_ = "done";
  } else {
    assembly_ = assembleJob_.empty() ? "not run" : "failed";
  }
  return true;
}

std::vector<int32_t> FarmStatus::Failed() const {
  std::vector<int32_t> failed;
  for (const ChunkState& s : chunks_) {
    if (s.state == State::kFailed) failed.push_back(s.chunk.index);
  }
  return failed;
}

std::vector<std::string> FarmStatus::Outstanding() const {
  std::vector<std::string> jobs;
  for (const ChunkState& s : chunks_) {
    // Failed chunks are left out, as an afterok dependency on one could not be met. Task 3 of job
    // 4711 becomes "4711_3".
    if ((s.state == State::kRunning || s.state == State::kWaiting) && !s.job.empty() && s.job != "local") {
      jobs.push_back(s.job + "_" + std::to_string(s.chunk.index));
    }
  }
  return jobs;
}

std::string FarmStatus::Report() const {
  // Indexed by the numeric value of State, so the order of the enumerators must stay done,
  // running, waiting, failed to match the text below.
  int counts[4] = {0, 0, 0, 0};
  for (const ChunkState& s : chunks_) ++counts[static_cast<int>(s.state)];
  std::string text = "motes farm: " + plan_.output + ": " + std::to_string(chunks_.size()) + " chunks of frames " +
                     std::to_string(plan_.first) + "-" + std::to_string(plan_.last) + " (" + plan_.engine +
                     "): " + std::to_string(counts[0]) + " done, " + std::to_string(counts[1]) + " running, " +
                     std::to_string(counts[2]) + " waiting, " + std::to_string(counts[3]) + " failed\n";
  for (const ChunkState& s : chunks_) {
    char line[160];
    std::snprintf(line, sizeof line, "  chunk %3d  frames %5d-%-5d  %-8s %lld of %d frames in place%s%s\n",
                  s.chunk.index, s.chunk.first, s.chunk.last, Name(s.state), static_cast<long long>(s.complete),
                  s.chunk.last - s.chunk.first + 1, s.job.empty() || s.job == "local" ? "" : "  job ",
                  s.job.empty() || s.job == "local" ? "" : (s.job + "_" + std::to_string(s.chunk.index)).c_str());
    text += line;
  }
  text += "  assembly: " + assembly_ + "\n";
  if (!queueProblem_.empty()) text += "  (the queue could not be asked: " + queueProblem_ + ")\n";
  if (!Failed().empty()) text += "Resubmit the failed chunks with: motes farm resubmit " + plan_.output + "\n";
  return text;
}

}  // namespace motes::host
