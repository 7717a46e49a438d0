// The shell completion scripts of motes, made from the command table: the
// commands with their overview lines, each command's options and what
// their values are, and what each command's operands are (scenes, folders,
// type names read from `motes types` as the user completes).
#pragma once

#include <string>
#include <vector>

namespace motes::host {

class CompletionScript {
 public:
  static std::string Bash();
  static std::string Zsh();
  static std::vector<std::string> Shells() { return {"bash", "zsh"}; }
};

}  // namespace motes::host
