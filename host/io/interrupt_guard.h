// Keeps an interrupted run from leaving partly written files: the writers
// register the temporary files they are filling (and a render its folder's
// lock file), and on SIGINT, SIGTERM or SIGHUP the handler removes them
// before the program ends the default way. A finished file is renamed into
// place in one step, so the target names only ever hold whole files. A run
// killed outright (SIGKILL, a power cut) leaves its temporaries; the next
// render into the folder removes them (OutputFolderLock).
//
// Writers on other threads go on while the handler runs, so a temporary is
// registered before it is created (Reserve, then Created): the handler first
// marks the run as ending, which makes later reservations fail, then waits
// briefly for creations under way to finish, and removes every registered
// name. A file therefore never exists unregistered.
#pragma once

#include <string>

namespace motes::host {

class InterruptGuard {
 public:
  // Files guarded at once (writers on several threads each hold one).
  static constexpr int kSlots = 32;
  // Reserve's answer once a signal is ending the run: create nothing.
  static constexpr int kEnding = -2;

  // Installs the handlers once per process.
  static void Install();
  // Guards a file that already exists: removed if a signal ends the
  // program before Release. The token for Release, or -1 when the path is
  // too long or every slot is taken (the file is then not guarded).
  static int Guard(const std::string& path);
  // Guards a file about to be created at `path`; call Created once the
  // creation has returned (whether or not it made the file). The token, -1
  // as for Guard, or kEnding when a signal is ending the run.
  static int Reserve(const std::string& path);
  static void Created(int token);
  // The file is complete, renamed or removed.
  static void Release(int token);
};

}  // namespace motes::host
