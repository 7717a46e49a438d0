// One run at a time writes into an output folder. The run holds an
// exclusive flock on the folder's lock file (kFileName) for as long as it
// writes; a second run finds it held and stops at once with a message
// naming the holder (its process id and command, which the holder writes
// into the lock file). The kernel drops the lock when a run ends in any
// way, so a killed run never blocks the next one; the next one also
// removes the temporaries the killed run left.
#pragma once

#include <string>

namespace motes::host {

class OutputFolderLock {
 public:
  static constexpr const char kFileName[] = ".motes.lock";

  OutputFolderLock() = default;
  // Releases the lock.
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes the lock of an existing folder without waiting. `holder`
  // describes this run for the message of a run that finds the lock held.
  // False with a reason; when another run holds the lock the reason names
  // it.
  bool Acquire(const std::string& folder, const std::string& holder, std::string* error);
  // Removes the lock file and drops the lock.
  void Release();
  bool Held() const { return descriptor_ >= 0; }

  // Removes the temporary files (OutputFile's names) in the folder whose
  // writing process has ended: a killed run's leftovers. Only while the
  // lock is held. The number removed.
  int RemoveStaleTemporaries();

 private:
  int descriptor_ = -1;
  int guard_ = -1;
  std::string folder_;
  std::string path_;
};

}  // namespace motes::host
