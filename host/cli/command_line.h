// One command's arguments: options from a table of the options the command
// takes, as "--name value", "--name=value" or a flag "--name", short
// aliases ("-o DIR", "-j4"), and the positional arguments in order. "--"
// ends the options. An unknown option is an error with the nearest known
// one as a suggestion.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace motes::host {

// What an option's value or a command's operands are: the shell completion
// offers files, folders, type names and so on by it.
enum class ArgumentKind {
  kNone,     // nothing to offer (a number, a range, free text)
  kFile,     // any file
  kFolder,   // a folder
  kScene,    // a scene document (*.xml), or - for standard input
  kType,     // a type the module announces
  kPreset,   // a preset of motes new
  kCommand,  // a command of motes
  kShell,    // a shell motes writes completions for
};

struct OptionSpec {
  const char* name;   // "--frames"
  const char* alias;  // "-o", or null
  bool takesValue;
  ArgumentKind value = ArgumentKind::kNone;
};

class CommandLine {
 public:
  // False with a message (without the program's name) when an option is
  // unknown, lacks its value or has a value it does not take.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& options, std::string* error);

  bool Has(const std::string& option) const { return values_.count(option) != 0; }
  // The option's last value, or empty.
  std::string Value(const std::string& option) const;
  // Every value the option was given, in order (an option given more than
  // once).
  std::vector<std::string> Values(const std::string& option) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }
  // The long names of the options, for "did you mean".
  static std::vector<std::string> Names(const std::vector<OptionSpec>& options);

  // A decimal number of 32 bits, nothing else in the text.
  static bool ParseUnsigned(const std::string& text, uint32_t* value);
  // "A-B" (A <= B) or "N" for one frame, each at most `maxFrame`.
  static bool ParseFrames(const std::string& text, int32_t maxFrame, int32_t* first, int32_t* last);
  // A number from `min` to `max` (0 <= min <= max).
  static bool ParseCount(const std::string& text, int32_t min, int32_t max, int32_t* value);
  // Bytes, with an optional binary unit: 1048576, 512K, 64M, 2G (or 2GiB).
  static bool ParseByteCount(const std::string& text, int64_t* bytes);

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, std::vector<std::string>> all_;
  std::vector<std::string> positionals_;
};

}  // namespace motes::host
