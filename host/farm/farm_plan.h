// What one `motes farm` renders and how: the scene, the output folder, the
// frames cut into chunks, the resources each job asks for, and the three
// steps as job scripts: the scout (writes the checkpoints every chunk
// starts from), the chunks (a job array, one render of its frames each,
// resumable), and the assembly (the contact sheet and preview, optionally
// the video, from the frames on disk). The plan is kept in the output
// folder's farm folder so that `motes farm status` and `resubmit` find it.
//
// Chunk boundaries lie on multiples of the chunk size counted from the
// scene's start, and the scout writes a checkpoint at each, so every chunk
// starts from a checkpoint without replaying.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace motes::host {

struct FarmPlan {
  static constexpr const char kFolderName[] = ".motes-farm";

  struct Chunk {
    int32_t index = 0;
    int32_t first = 0;
    int32_t last = 0;
  };

  // Absolute paths.
  std::string scene;
  std::string output;
  std::string motes;   // the program every job runs
  std::string module;  // the module it opens
  int32_t sceneStart = 0;
  int32_t first = 0;
  int32_t last = 0;
  int32_t chunk = 1;
  bool hasSeed = false;
  uint32_t seed = 1;
  int32_t checkpointEvery = 1;
  std::string engine = "slurm";
  std::string partition;  // empty: the cluster's default
  int32_t cpusPerTask = 1;
  std::string timeLimit;  // empty: the partition's default
  std::vector<std::string> sbatchArgs;
  std::string video;  // the assembly's --video FILE, when given

  std::string FarmFolder() const;
  std::string CheckpointFolder() const;
  std::string LogFolder() const;
  std::string PlanFile() const;
  std::string JobsFile() const;
  std::string ScriptPath(const std::string& step) const;  // "scout", "chunks", "assemble"

  std::vector<Chunk> Chunks() const;

  // The three scripts.
  std::string ScoutScript() const;
  std::string ChunksScript() const;
  std::string AssembleScript() const;

  // The plan as text (one "key value" line each, values escaped), and back.
  std::string Save() const;
  bool Load(const std::string& text, std::string* error);
};

}  // namespace motes::host
