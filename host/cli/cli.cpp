/*
 * Turns a whole command line into the run of one command and an exit status. Run takes --module
 * out of the arguments, settles which module path applies and hands the rest to Dispatch, which
 * resolves help, the version and the commands of the table. A command writes to the stream of
 * CheckedOutput and not to out_ itself, so that Run can ask afterwards whether the output arrived
 * and correct the status.
 */
#include "host/cli/cli.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/check/near_names.h"
#include "host/cli/command_context.h"
#include "host/cli/command_table.h"
#include "host/cli/man_page.h"
#include "host/cli/new_command.h"
#include "host/cli/version.h"
#include "host/io/checked_output.h"
#include "host/io/errno_text.h"
#include "host/io/interrupt_guard.h"

namespace motes::host {
namespace {

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

// An empty name asks for the overview. "--man" is taken in the place of a command name, which is
// how "motes help --man" gets here.
int Help(const CommandContext& context, const std::string& command) {
  if (command.empty()) {
    context.Write(CommandTable::Overview());
    return CommandContext::kOk;
  }
  if (command == "--man") {
    context.Write(ManPage::Text());
    return CommandContext::kOk;
  }
  const CommandSpec* c = CommandTable::Find(command);
  if (c == nullptr) {
    return context.Usage(
        "", "no help for unknown command '" + command + "'" + NearNames::Suggestion(command, CommandTable::Names()));
  }
  context.Write(c->help());
  // A command's help function takes no arguments, so the list for "new", which needs the context,
  // is added here.
  if (command == "new") context.Write(NewCommand::TypeAndPresetList(context));
  return CommandContext::kOk;
}

}  // namespace

int Cli::Run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}

int Cli::Run(const std::vector<std::string>& all) {
  InterruptGuard::Install();
  std::string modulePath = DefaultModulePath();
  bool moduleGiven = false;
  std::vector<std::string> args;
  // Serves the usage errors found before Dispatch. It holds a copy of the default path, so the
  // changes to modulePath below do not reach it; Dispatch makes its own context with the final
  // path.
  const CommandContext plain(out_, err_, modulePath);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& a = all[i];
    // The option may also follow the command, since it is removed before the command sees its
    // arguments. Given twice, the last path counts, but each one must exist.
    if (a == "--module" || a.rfind("--module=", 0) == 0) {
      moduleGiven = true;
      if (a == "--module") {
        if (i + 1 >= all.size()) return plain.Usage("", "--module needs a path");
        modulePath = all[++i];
      } else {
        modulePath = a.substr(std::strlen("--module="));
      }
      std::error_code ec;
      // The overload with an error code does not throw; a path that cannot be looked up counts as
      // missing.
      if (modulePath.empty() || !std::filesystem::exists(modulePath, ec)) {
        return plain.Usage("", "--module " + modulePath + ": no such file");
      }
    } else {
      args.push_back(a);
    }
  }
  // The environment's module stands where --module is not given; a name
  // there that is not a file is as wrong as one on the command line.
  const char* environment = std::getenv(kModuleVariable);
  // A variable that is set but empty counts as not set, and the default path stays.
  if (!moduleGiven && environment != nullptr && *environment != '\0') {
    modulePath = environment;
    std::error_code ec;
    if (!std::filesystem::exists(modulePath, ec)) {
      return plain.Usage("", std::string(kModuleVariable) + "=" + modulePath + ": no such file");
    }
  }
  CheckedOutput out(out_);
  int status = Dispatch(args, modulePath, out.Stream());
  // Output that never reached its file (a full disk, a closed pipe) is a
  // failure, whatever the command thought of its work; told once, by the
  // command when it said so itself.
  const int failure = out.Finish();
  if (failure != 0) {
    if (!out.Reported()) {
      std::fprintf(err_, "motes: cannot write the standard output: %s\n", ErrnoText::Of(failure).c_str());
    }
    // Replaces success alone: a command that ended with 2 keeps its 2 even when the output failed
    // as well.
    if (status == kOk) status = kFailure;
  }
  return status;
}

int Cli::Dispatch(const std::vector<std::string>& all, const std::string& modulePath, std::FILE* out) {
  const CommandContext context(out, err_, modulePath);
  if (all.empty()) return context.Usage("", "no command given");
  const std::string& first = all.front();
  std::vector<std::string> args(all.begin() + 1, all.end());
  if (IsHelp(first)) return Help(context, "");
  if (first == "--version") {
    if (!args.empty()) return context.Usage("", "--version takes no arguments");
    return Version::Run(context);
  }
  if (first == "help") {
    if (args.size() > 1) return context.Usage("help", "one command at a time");
    return Help(context, args.empty() ? "" : args.front());
  }
  const CommandSpec* command = CommandTable::Find(first);
  if (command == nullptr) {
    // A lone "-" is too short to be an option and is reported as an unknown command.
    if (first.size() > 1 && first[0] == '-') {
      return context.Usage("", "unknown option '" + first + "'" +
                                   NearNames::Suggestion(first, CommandLine::Names(CommandTable::GlobalOptions())));
    }
    return context.Usage("", "unknown command '" + first + "'" + NearNames::Suggestion(first, CommandTable::Names()));
  }
  // Help is looked for before the command parses anything, so "motes check --help" works without a
  // scene. After "--" the same word is an operand.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (IsHelp(a)) return Help(context, first);
  }
  return command->run(context, args);
}

}  // namespace motes::host
