/*
 * Builds the bash and zsh completion scripts as text from the command table, the commands' options
 * and the preset names. Bash and Zsh each put together a fixed head of shell functions, one case
 * per command and a fixed tail. BashKind and ZshAction translate an argument's kind into words the
 * fixed shell text has to understand, so both sides must change together. Command and preset names
 * are frozen into the script when it is written, while type names are fetched by running motes
 * during completion.
 */
#include "host/cli/completion_script.h"

#include "host/cli/command_table.h"
#include "host/cli/presets.h"

namespace motes::host {
namespace {

// The command "help" is the dispatcher's own: its operand is a command.
constexpr const char kHelpSynopsis[] = "this text, or the text of one command";

// Puts a space before each word but the first: "a", "b" gives "a b", and an empty list gives empty
// text. The result lands in shell word lists, some inside single quotes, so a word must hold
// neither spaces nor quotes.
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Lists both spellings, so an option with an alias is completed from either.
std::vector<std::string> OptionWords(const std::vector<OptionSpec>& options) {
  std::vector<std::string> words;
  for (const OptionSpec& o : options) {
    words.emplace_back(o.name);
    if (o.alias != nullptr) words.emplace_back(o.alias);
  }
  return words;
}

// The overview line of a command without its usage part.
std::string Summary(const CommandSpec& c) {
  // Single spaces occur inside the usage part, so two in a row mark its end: "render SCENE -o DIR
  // render frames, ..." gives "render frames, ...". A line without such a gap is returned whole.
  const std::string synopsis = c.synopsis;
  const std::size_t gap = synopsis.find("  ");
  if (gap == std::string::npos) return synopsis;
  return synopsis.substr(synopsis.find_first_not_of(' ', gap));
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& c : CommandTable::All()) names.emplace_back(c.name);
  names.emplace_back("help");
  return names;
}

// --- bash ---

const char* BashKind(ArgumentKind kind) {
  // The words are the labels of the case in _motes_offer. "none" has no label there and falls to
  // its last arm, which offers nothing.
  switch (kind) {
    case ArgumentKind::kNone:
      return "none";
    case ArgumentKind::kFile:
      return "file";
    case ArgumentKind::kFolder:
      return "folder";
    case ArgumentKind::kScene:
      return "scene";
    case ArgumentKind::kType:
      return "type";
    case ArgumentKind::kPreset:
      return "preset";
    case ArgumentKind::kCommand:
      return "command";
    case ArgumentKind::kShell:
      return "shell";
  }
  return "none";
}

// One command's case: an option's value by its kind, else an option name,
// else an operand.
std::string BashCase(const std::string& name, const std::vector<OptionSpec>& options, ArgumentKind operands) {
  // An empty name stands for the command line before a command is typed; it is written as '' to
  // match the empty $command.
  std::string text = "    " + (name.empty() ? std::string("''") : name) + ")\n";
  std::string values, silent;
  for (const OptionSpec& o : options) {
    // A flag needs no arm: the word after it is completed like one in any other place.
    if (!o.takesValue) continue;
    // The spellings become alternatives of one shell pattern, such as "--name|-n".
    const std::string names = std::string(o.name) + (o.alias != nullptr ? std::string("|") + o.alias : "");
    if (o.value == ArgumentKind::kNone) {
      // Options whose value cannot be guessed share one arm that returns at once, so that no
      // operand is offered where, say, a number is due.
      silent += (silent.empty() ? "" : "|") + names;
    } else {
      values += "        " + names + ") _motes_offer " + BashKind(o.value) + "; return ;;\n";
    }
  }
  if (!silent.empty()) values += "        " + silent + ") return ;;\n";
  // Left out when no option takes a value, since there would be no arms to put in it.
  if (!values.empty()) text += "      case $prev in\n" + values + "      esac\n";
  // Reached in the shell only when the previous word is not waiting for a value, because the arms
  // above return from _motes.
  text += "      _motes_option_or '" + Join(OptionWords(options)) + "' " + BashKind(operands) + " ;;\n";
  return text;
}

// --- zsh ---

// Text inside a single-quoted zsh word, where a colon would also end an
// _arguments or _describe field.
std::string ZshQuoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // A single-quoted word cannot contain its own quote, so this closes the word, adds an escaped
    // quote and opens it again: don't becomes don'\''t.
    if (c == '\'') {
      out += "'\\''";
    } else if (c == ':' || c == '[' || c == ']') {
      // The backslash makes zsh's completion functions take the character as text and not as the
      // end of a field or the edge of a description.
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

const char* ZshAction(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::kNone:
      // For _arguments a single space as action means that a value is expected but nothing can be
      // listed.
      return " ";
    case ArgumentKind::kFile:
      return "_files";
    case ArgumentKind::kFolder:
      return "_files -/";
    case ArgumentKind::kScene:
      return "_motes_scenes";
    case ArgumentKind::kType:
      return "_motes_types";
    case ArgumentKind::kPreset:
      return "_motes_presets";
    case ArgumentKind::kCommand:
      return "_motes_commands";
    case ArgumentKind::kShell:
      // The shells are written out here, unlike in the bash script, which takes them from
      // Shells().
      return "(bash zsh)";
  }
  return " ";
}

std::string ZshSpecs(const std::vector<OptionSpec>& options, ArgumentKind operands, const std::string& indent) {
  std::string text;
  for (const OptionSpec& o : options) {
    // Skipping two characters drops the dashes, so "--module" with a file becomes
    // ":module:_files". Each option's long name must therefore begin with "--".
    const std::string value = o.takesValue ? std::string(":") + (o.name + 2) + ":" + ZshAction(o.value) : "";
    // An option with alias -n, name --name and a folder as value gives '(-n
    // --name)'{-n+,--name=}':name:_files -/'. The list in parentheses stops zsh from offering one
    // spelling after the other was used. The braces stand outside the quotes so that the shell
    // expands them into two specs. The plus allows the value in the same word, the equals sign
    // allows "--name=VALUE", and both also accept it as the next word.
    if (o.alias != nullptr) {
      text += indent + "'(" + o.alias + " " + o.name + ")'{" + o.alias + (o.takesValue ? "+" : "") + "," + o.name +
              (o.takesValue ? "=" : "") + "}'" + value + "' \\\n";
    } else {
      text += indent + "'" + o.name + (o.takesValue ? "=" : "") + value + "' \\\n";
    }
  }
  // The star covers all remaining operands. Without options and operands the result is empty,
  // which addCase checks for.
  if (operands != ArgumentKind::kNone) {
    text += indent + "'*:" + std::string(operands == ArgumentKind::kScene ? "scene" : "argument") + ":" +
            ZshAction(operands) + "' \\\n";
  }
  return text;
}

}  // namespace

// The loop in the script looks for the first word that is not an option and takes it as the
// command. On the way it keeps a --module path, so that type names come from the module the user
// named. The head ends inside an open case on $command; the cases added below fill it and the tail
// closes it.
std::string CompletionScript::Bash() {
  std::string text =
      "# bash completion for motes, written by \"motes completion bash\" from the\n"
      "# program's own table of commands and options.\n"
      "_motes_words() {\n"
      "  mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
      "}\n"
      "_motes_offer() {\n"
      "  case $1 in\n"
      "    file) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
      "    folder) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n"
      "    scene)\n"
      "      compopt -o filenames\n"
      "      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"; compgen -f -X '!*.xml' -- \"$cur\") ;;\n"
      "    type) _motes_words \"$(\"${COMP_WORDS[0]}\" ${module[@]+\"${module[@]}\"} types 2>/dev/null |\n"
      "                          while read -r _ name _; do printf '%s ' \"$name\"; done)\" ;;\n"
      "    preset) _motes_words '" +
      Join(Presets::Names()) +
      "' ;;\n"
      "    command) _motes_words '" +
      Join(CommandNames()) +
      "' ;;\n"
      "    shell) _motes_words '" +
      Join(Shells()) +
      "' ;;\n"
      "    *) COMPREPLY=() ;;\n"
      "  esac\n"
      "}\n"
      "# An option name when the word starts with a dash, else an operand.\n"
      "_motes_option_or() {\n"
      "  if [[ $cur == -* ]]; then _motes_words \"$1\"; else _motes_offer \"$2\"; fi\n"
      "}\n"
      "_motes() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local command='' i\n"
      "  local -a module=()\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      --module) module=(--module \"${COMP_WORDS[i+1]}\"); ((i++)) ;;\n"
      "      -*) ;;\n"
      "      *) command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  case $command in\n";
  text += BashCase("", CommandTable::GlobalOptions(), ArgumentKind::kCommand);
  for (const CommandSpec& c : CommandTable::All()) text += BashCase(c.name, c.options(), c.operands);
  // --man is in no option table, so it is given by hand here and again in Zsh.
  text += BashCase("help", {{"--man", nullptr, false}}, ArgumentKind::kCommand);
  // The last arm offers files after a command the script does not know.
  text +=
      "    *) _motes_offer file ;;\n"
      "  esac\n"
      "}\n"
      "complete -F _motes motes\n";
  return text;
}

std::string CompletionScript::Zsh() {
  std::string text =
      "#compdef motes\n"
      "# zsh completion for motes, written by \"motes completion zsh\" from the\n"
      "# program's own table of commands and options.\n"
      "_motes_commands() {\n"
      "  local -a commands=(\n";
  for (const CommandSpec& c : CommandTable::All()) {
    // _describe splits each entry at its first plain colon into name and summary. The summary of
    // "new" holds a colon of its own, after "--preset NAME", which ZshQuoted escapes.
    text += "    '" + ZshQuoted(c.name) + ":" + ZshQuoted(Summary(c)) + "'\n";
  }
  text += std::string("    'help:") + ZshQuoted(kHelpSynopsis) + "'\n";
  // _motes_types keeps the second word of each line that "motes types" prints, as the bash script
  // does: one expansion cuts up to the first space, the next cuts from the following space on. It
  // runs the program under the name the user typed, which _motes saves from the first word.
  text +=
      "  )\n"
      "  _describe -t commands 'motes command' commands\n"
      "}\n"
      "_motes_scenes() {\n"
      "  _files -g '*.xml(-.)'\n"
      "}\n"
      "_motes_types() {\n"
      "  local -a types=(${${(f)\"$(_call_program types ${motes_program:-motes} types 2>/dev/null)\"}#* })\n"
      "  types=(${types%% *})\n"
      "  _describe -t types 'type' types\n"
      "}\n"
      "_motes_presets() {\n"
      "  local -a presets=(" +
      Join(Presets::Names()) +
      ")\n"
      "  _describe -t presets 'preset' presets\n"
      "}\n"
      "_motes() {\n"
      "  local curcontext=$curcontext state line ret=1 motes_program=$words[1]\n"
      "  _arguments -C \\\n";
  // No operands are passed, because the first one, the command, and the rest get specs of their
  // own right below.
  text += ZshSpecs(CommandTable::GlobalOptions(), ArgumentKind::kNone, "    ");
  // The double colon in '*::argument' narrows $words to the arguments from the command on, which
  // is why the case below can test $words[1].
  text +=
      "    '1:command:_motes_commands' \\\n"
      "    '*::argument:->argument' && ret=0\n"
      "  [[ $state == argument ]] || return ret\n"
      "  case $words[1] in\n";
  const auto addCase = [&text](const std::string& name, const std::vector<OptionSpec>& options, ArgumentKind operands) {
    const std::string specs = ZshSpecs(options, operands, "        ");
    text += "    " + name + ")\n";
    // With no specs there is nothing for _arguments to complete, so the script shows a message
    // instead.
    text += specs.empty() ? "      _message 'no arguments' ;;\n"
                          : "      _arguments \\\n" + specs + "        && ret=0 ;;\n";
  };
  for (const CommandSpec& c : CommandTable::All()) addCase(c.name, c.options(), c.operands);
  addCase("help", {{"--man", nullptr, false}}, ArgumentKind::kCommand);
  // ret starts at 1 and becomes 0 when an _arguments call succeeds, which tells zsh whether
  // matches were added.
  text +=
      "  esac\n"
      "  return ret\n"
      "}\n"
      "_motes \"$@\"\n";
  return text;
}

}  // namespace motes::host
