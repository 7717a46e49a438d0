// The `motes` command line: types, new, describe, render, resave, make-images and
// their help texts. Exit status 0 on success, 2 for a bad command line or
// document, 1 for a failure while working.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace motes::host {

class ModuleLoader;

class Cli {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kUsage = 2;

  Cli(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
  int Run(int argc, char** argv);
  int Run(const std::vector<std::string>& args);

 private:
  int Help(const std::string& command);
  int Types();
  int New(const std::vector<std::string>& args);
  int Describe(const std::vector<std::string>& args);
  int Render(const std::vector<std::string>& args);
  int Resave(const std::vector<std::string>& args);
  int MakeImages(const std::vector<std::string>& args);

  // Opens the module once; false after printing why.
  bool OpenModule(ModuleLoader* module);
  int Usage(const std::string& command, const std::string& problem);

  std::FILE* out_;
  std::FILE* err_;
  std::string modulePath_;
};

}  // namespace motes::host
