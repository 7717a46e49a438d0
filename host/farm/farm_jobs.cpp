/*
 * Appends to and reads back the text record of a farm's jobs. Load replays the lines from top to
 * bottom into the members, so a later line for the same step or chunk replaces the earlier one.
 * Ended answers from what Load gathered.
 */
#include "host/farm/farm_jobs.h"

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

#include "host/io/input_file.h"

namespace motes::host {
namespace {

constexpr int64_t kMaxRecordBytes = int64_t{16} << 20;

// "0-3,5" -> 0 1 2 3 5.
std::vector<int32_t> Indices(const std::string& spec) {
  std::vector<int32_t> out;
  std::istringstream parts(spec);
  std::string part;
  while (std::getline(parts, part, ',')) {
    int a = 0, b = 0;
    // The range form is tried first, because a lone %d would also match 0-3 and yield just 0. One
    // range adds at most 100000 indices.
    if (std::sscanf(part.c_str(), "%d-%d", &a, &b) == 2) {
      for (int i = a; i <= b && i - a < 100000; ++i) out.push_back(i);
    } else if (std::sscanf(part.c_str(), "%d", &a) == 1) {
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace

bool FarmJobs::Load(const std::string& path, std::string* error) {
  struct stat st {};
  // Separates a record that is not there, which is fine, from one that exists but cannot be read,
  // which is an error below.
  if (::stat(path.c_str(), &st) != 0) return true;
  InputFile file;
  std::string text;
  if (!file.Open(path, error) || !file.ReadAll(&text, kMaxRecordBytes, error)) return false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, id, spec;
    words >> kind >> id;
    if (kind == "scout") {
      scout_ = id;
    } else if (kind == "assemble") {
      assemble_ = id;
    } else if (kind == "chunks" && (words >> spec)) {
      // The chunks of an array share its job id: chunks 4711 0-3,5 files 0, 1, 2, 3 and 5 under
      // 4711.
      for (int32_t i : Indices(spec)) chunkJobs_[i] = id;
    } else if (kind == "ended") {
      int32_t index = 0;
      int status = 0;
      // On these lines the second word is the step's name, not a job id. A line lacking either
      // number is skipped.
      if (words >> index >> status) ended_[{id, index}] = status;
    }
  }
  return true;
}

bool FarmJobs::Append(const std::string& path, const std::string& line, std::string* error) {
  // Small lines appended whole: O_APPEND writes of them do not interleave.
  std::FILE* f = std::fopen(path.c_str(), "ae");
  if (f == nullptr) {
    *error = path + ": cannot write the farm's record";
    return false;
  }
  const bool ok = std::fputs((line + "\n").c_str(), f) >= 0;
  // Buffered text may reach the disk only on closing, so a full disk can show up here. fclose
  // stands first in the condition so that the file is closed even when fputs failed.
  if (std::fclose(f) != 0 || !ok) {
    *error = path + ": cannot write the farm's record";
    return false;
  }
  return true;
}

bool FarmJobs::Ended(const std::string& step, int32_t index, int* status) const {
  auto it = ended_.find({step, index});
  if (it == ended_.end()) return false;
  *status = it->second;
  return true;
}

}  // namespace motes::host
