// What every command of the motes command line shares: the output and error
// streams, the module to open, and the usual messages and exit statuses.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "host/scene/module_loader.h"

namespace motes::host {

class CommandContext {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kUsage = 2;

  CommandContext(std::FILE* out, std::FILE* err, std::string modulePath)
      : out_(out), err_(err), modulePath_(std::move(modulePath)) {}

  std::FILE* Out() const { return out_; }
  std::FILE* Err() const { return err_; }
  const std::string& ModulePath() const { return modulePath_; }

  // Opens the module; false after printing why.
  bool OpenModule(ModuleLoader* module) const;
  // "motes COMMAND: problem" and where help is; returns kUsage.
  int Usage(const std::string& command, const std::string& problem) const;
  // "motes: text" on the error stream.
  void Error(const std::string& text) const;
  // All of standard input (a scene given as "-"), at most a scene file's
  // size; false after printing why.
  bool ReadStandardInput(std::string* text) const;
  void Write(const std::string& text) const { std::fputs(text.c_str(), out_); }

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::string modulePath_;
};

}  // namespace motes::host
