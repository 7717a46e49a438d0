// The live scene and its file on the disk: opened from it, loaded again
// when its bytes change under the page (an edit in a text editor), and
// saved back to it.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "host/serve/live_state.h"

namespace motes::host {

class DiskSync {
 public:
  explicit DiskSync(LiveState& state) : state_(state) {}

  // Reads and loads the file; false with the problem ("FILE:LINE: what").
  bool Open(std::string* error);
  // Looks at the file: reloads the scene when its bytes changed; a file
  // that does not load leaves the scene as it is and is reported. True
  // when the version moved.
  bool CheckDisk();
  // Writes the scene to its file (atomically, flushed to the disk). A file
  // changed on the disk since it was read is reloaded instead (409): the
  // edits are one undo away.
  bool Save(ApiError* error);

 private:
  // What identifies the file's contents on the disk without reading it.
  struct DiskStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const DiskStamp& o) const;
  };

  DiskStamp Stamp() const;
  bool ReadDisk(std::string* bytes, std::string* error) const;
  // The disk's bytes differ from what was last read or written.
  bool DiskChanged(std::string* bytes);
  bool ReloadFrom(const std::string& bytes);

  LiveState& state_;
  DiskStamp diskStamp_;
};

}  // namespace motes::host
