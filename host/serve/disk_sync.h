// The live scene and its file on the disk: opened from it, loaded again
// when its bytes change under the page (an edit in a text editor), and
// saved back to it.
#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>

#include "host/serve/live_state.h"

namespace motes::host {

class DiskSync {
 public:
  explicit DiskSync(LiveState& state) : state_(state) {}

  // Reads and loads the file; false with the problem ("FILE:LINE: what")
  // when it cannot be read. A file that reads but does not load opens as
  // an empty scene with the problem reported, to be fixed from the page.
  bool Open(std::string* error);
  // Looks at the file: reloads the scene when its bytes changed; a file
  // that does not load leaves the scene as it is and is reported. A change
  // that loads while the scene holds unsaved edits is offered instead
  // (diskOffered): Keep chooses. True when the version moved.
  bool CheckDisk();
  // Settles an offered change: `keepDisk` loads the file (the edits one
  // undo away), otherwise the page's scene stays and the next save writes
  // over the file. 400 when nothing is offered.
  bool Keep(bool keepDisk, ApiError* error);
  // Whether the bytes last read from the disk loaded.
  bool Loads() const { return diskLoads_; }
  // Writes the scene to its file (atomically, flushed to the disk), never
  // over bytes it has not seen: the file is swapped with the new one and
  // the bytes swapped out compared with what was last read or written. A
  // file changed on the disk since (before the save or while it ran) is
  // put back and loaded instead (409): the edits are one undo away. A file
  // on the disk that does not load is replaced only with
  // `replaceUnloadable`; without it the answer is 409 and `unloadable` is
  // set.
  bool Save(bool replaceUnloadable, ApiError* error, bool* unloadable = nullptr);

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
  // Removes the temporaries saves of this file left when they were killed.
  void SweepTemporaries() const;
  bool ReadDisk(std::string* bytes, std::string* error) const;
  // The disk's bytes differ from what was last read or written.
  bool DiskChanged(std::string* bytes);
  bool ReloadFrom(std::string bytes);
  // The 409 of a save that met a change on the disk: the change loaded
  // when it loads, reported when not.
  bool Conflict(bool changed, std::string bytes, ApiError* error);

  // Makes `bytes` (which load as `loaded`, saved as `text`) the scene.
  void Install(std::unique_ptr<LoadedScene> loaded, std::string text);

  LiveState& state_;
  // The offered change of the file: its bytes.
  std::string offerBytes_;
  DiskStamp diskStamp_;
  // Whether the bytes last read from the disk loaded.
  bool diskLoads_ = true;
};

}  // namespace motes::host
