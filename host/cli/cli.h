// The `motes` command line: global options (--module, --version, --help)
// and MOTES_MODULE, the commands of CommandTable and help, "did you mean"
// for a mistyped command, and the exit status: 0 done, 1 a failure while
// working (writing standard output included), 2 a bad command line or
// document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace motes::host {

class Cli {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kUsage = 2;
  // The environment variable naming the module when --module is not given.
  static constexpr const char kModuleVariable[] = "MOTES_MODULE";

  Cli(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
  int Run(int argc, char** argv);
  int Run(const std::vector<std::string>& args);

 private:
  int Dispatch(const std::vector<std::string>& args, const std::string& modulePath, std::FILE* out);

  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
