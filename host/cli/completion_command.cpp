/*
 * Checks that exactly one shell is named and writes that shell's completion script, which
 * CompletionScript builds, to the output.
 */
#include "host/cli/completion_command.h"

#include "host/check/near_names.h"
#include "host/cli/completion_script.h"

namespace motes::host {

const char* CompletionCommand::Help() {
  return "usage: motes completion SHELL\n"
         "\n"
         "Prints the script that completes motes command lines in SHELL, bash or zsh:\n"
         "commands, their options, scene files, output folders, type and preset\n"
         "names. The installed package puts both where the shells look; to use\n"
         "them from a build:\n"
         "\n"
         "  source <(motes completion bash)\n"
         "  motes completion zsh > ~/.zfunc/_motes    (a folder on zsh's $fpath)\n";
}

const std::vector<OptionSpec>& CompletionCommand::Options() {
  // With an empty table Parse refuses whatever looks like an option; the dispatcher has already
  // dealt with --help.
  static const std::vector<OptionSpec> options;
  return options;
}

int CompletionCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("completion", error);
  // No shell and several shells get the same answer, since one script is printed per run.
  if (line.Positionals().size() != 1) return context.Usage("completion", "which shell? (bash or zsh)");
  const std::string& shell = line.Positionals()[0];
  // The names are compared here one by one, so a new shell needs a branch here as well as an entry
  // in the list behind the suggestions.
  if (shell == "bash") {
    context.Write(CompletionScript::Bash());
  } else if (shell == "zsh") {
    context.Write(CompletionScript::Zsh());
  } else {
    return context.Usage("completion", "no completion for '" + shell + "'" +
                                           NearNames::Suggestion(shell, CompletionScript::Shells()) + " (bash or zsh)");
  }
  return CommandContext::kOk;
}

}  // namespace motes::host
