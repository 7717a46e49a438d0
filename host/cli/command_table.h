// The commands of the motes command line, in the order the help lists them:
// what each is called, its line of the overview, its help text, what runs
// it, the options it takes and what its operands are. The dispatcher, the
// help, the man page and the shell completions all read this one table.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

struct CommandSpec {
  const char* name;
  const char* synopsis;  // its line of the overview
  const char* (*help)();
  int (*run)(const CommandContext&, const std::vector<std::string>&);
  const std::vector<OptionSpec>& (*options)();
  ArgumentKind operands;
};

class CommandTable {
 public:
  static const std::vector<CommandSpec>& All();
  static const CommandSpec* Find(const std::string& name);
  // "help" and every command, for "did you mean".
  static std::vector<std::string> Names();
  // The options before the command (--module, --version, --help).
  static const std::vector<OptionSpec>& GlobalOptions();
  // motes --help: what motes is, the commands, the global options, the
  // scene format in brief, the environment and the exit statuses.
  static std::string Overview();
};

}  // namespace motes::host
