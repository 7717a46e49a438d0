// Runs another program by its argument vector (posix_spawn, never a shell,
// so no argument is ever parsed as shell text), with variables added to
// the environment, its standard output captured or sent to a file.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace motes::host {

class ChildProcess {
 public:
  struct Result {
    bool started = false;
    int status = -1;    // the exit status, or 128 + the signal that ended it
    std::string out;    // standard output, when captured
    std::string error;  // why it could not be started
  };

  // Runs `argv` (argv[0] looked up on PATH when it has no '/') to its end,
  // standard output captured, standard error passed through.
  static Result Run(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& environment = {});

  // Starts `argv` with both outputs appended to `log`; the child's pid, or
  // -1 with a reason.
  static pid_t Start(const std::vector<std::string>& argv,
                     const std::vector<std::pair<std::string, std::string>>& environment, const std::string& log,
                     std::string* error);
  // Waits for a started child: its exit status, or 128 + the signal.
  static int Wait(pid_t pid);
};

}  // namespace motes::host
