// The record of a farm's jobs in its farm folder (the jobs file): which
// job ran each step and, for the local engine, how each ended. One line
// per event, appended, so a resubmission adds to the record:
//   scout ID | chunks ID SPEC | assemble ID | ended STEP INDEX STATUS
// (IDs are Slurm's job ids, or "local"; SPEC is the array's indices).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace motes::host {

class FarmJobs {
 public:
  // Reads the record; a missing file is an empty one.
  bool Load(const std::string& path, std::string* error);
  // Appends a line to the record at `path`; false with a reason.
  static bool Append(const std::string& path, const std::string& line, std::string* error);

  const std::string& Scout() const { return scout_; }
  const std::string& Assemble() const { return assemble_; }
  // The latest job each chunk was submitted in, by chunk index.
  const std::map<int32_t, std::string>& ChunkJobs() const { return chunkJobs_; }
  // How the local engine's steps ended: "scout", "assemble" or "chunk"
  // with the index, to the exit status.
  bool Ended(const std::string& step, int32_t index, int* status) const;

 private:
  std::string scout_;
  std::string assemble_;
  std::map<int32_t, std::string> chunkJobs_;
  std::map<std::pair<std::string, int32_t>, int> ended_;
};

}  // namespace motes::host
