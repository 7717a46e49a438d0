/*
 * Starts programs with posix_spawn and turns their end into one status number. Run and Start each
 * describe the child's descriptors as file actions and pass them to Spawn, which builds the
 * argument and environment arrays. Run then reads the child's output to its end before it waits,
 * while Start returns the pid at once and leaves the caller to reap it with Wait.
 */
#include "host/io/child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/io/errno_text.h"

extern char** environ;

namespace motes::host {
namespace {

// The environment with `extra` set (replacing variables of the same names).
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  // The name is compared together with its "=", so that setting A drops "A=0" but keeps "AB=2";
  // "A=1" is then appended.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : extra) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unchanged. The null at the end closes the array, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& environment,
            posix_spawn_file_actions_t* actions, std::string* error) {
  if (argv.empty()) {
    *error = "no program given";
    return -1;
  }
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(environment);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  const int failed = argv[0].find('/') == std::string::npos
                         ? ::posix_spawnp(&pid, argv[0].c_str(), actions, nullptr, argp.data(), envp.data())
                         : ::posix_spawn(&pid, argv[0].c_str(), actions, nullptr, argp.data(), envp.data());
  // posix_spawn returns the error number itself instead of setting errno.
  if (failed != 0) {
    *error = "cannot run " + argv[0] + ": " + ErrnoText::Of(failed);
    return -1;
  }
  return pid;
}

}  // namespace

int ChildProcess::Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit status passes through as it is; a child ended by signal 9 gives 128 + 9 = 137.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

ChildProcess::Result ChildProcess::Run(const std::vector<std::string>& argv,
                                       const std::vector<std::pair<std::string, std::string>>& environment) {
  Result r;
  int pipe[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on descriptor 1
  // does not inherit the flag.
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    r.error = "cannot make a pipe: " + ErrnoText::Of(errno);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const pid_t pid = Spawn(argv, environment, &actions, &r.error);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (pid < 0) {
    ::close(pipe[0]);
    return r;
  }
  r.started = true;
  char buffer[4096];
  // The pipe is emptied before Wait, because a child blocked on a full pipe would never exit. The
  // end is seen only since the parent closed its own write end above.
  for (;;) {
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n > 0) {
      r.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe[0]);
  r.status = Wait(pid);
  return r;
}

pid_t ChildProcess::Start(const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& environment, const std::string& log,
                          std::string* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in this order: the log becomes descriptor 1, then 2 is made a copy of it, so
  // both outputs share one open file. O_NOFOLLOW makes the start fail when the log's name is a
  // symbolic link.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const pid_t pid = Spawn(argv, environment, &actions, error);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace motes::host
