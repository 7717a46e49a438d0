// Keeps an interrupted run from leaving partly written files: the writers
// register the temporary files they are filling (and a render its folder's
// lock file), and on SIGINT, SIGTERM or SIGHUP the handler removes them
// before the program ends the default way. A finished file is renamed into
// place in one step, so the target names only ever hold whole files. A run
// killed outright (SIGKILL, a power cut) leaves its temporaries; the next
// render into the folder removes them (OutputFolderLock).
#pragma once

#include <string>

namespace motes::host {

class InterruptGuard {
 public:
  // Files guarded at once (writers on several threads each hold one).
  static constexpr int kSlots = 32;

  // Installs the handlers once per process.
  static void Install();
  // Removes the file if a signal ends the program before Release. The
  // token for Release, or -1 when the path is too long or every slot is
  // taken (the file is then not guarded).
  static int Guard(const std::string& path);
  // The file is complete, renamed or removed.
  static void Release(int token);
};

}  // namespace motes::host
