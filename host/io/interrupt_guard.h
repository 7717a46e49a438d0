// Keeps an interrupted run from leaving a partly written file: the writers
// name the temporary file they are filling, and on SIGINT, SIGTERM or
// SIGHUP the handler removes it before the program ends the default way.
// (A finished file is renamed into place in one step, so the target names
// only ever hold whole files.)
#pragma once

#include <string>

namespace motes::host {

class InterruptGuard {
 public:
  // Installs the handlers once per process.
  static void Install();
  // The file being written now (a copy is kept; longer paths are not
  // guarded). Only one file is written at a time.
  static void Writing(const std::string& temporaryPath);
  // The file is complete or removed.
  static void Done();
};

}  // namespace motes::host
