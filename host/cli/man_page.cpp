#include "host/cli/man_page.h"

#include <sstream>

#include "host/cli/command_table.h"
#include "host/cli/version.h"

namespace motes::host {

std::string ManPage::Escape(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    // A line that starts with a dot or an apostrophe would be a request.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A minus sign: options must copy as the ASCII character.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

std::string ManPage::Text() {
  // The overview: "motes - what it is", a blank line, "usage: ...", then
  // the description.
  std::istringstream overview(CommandTable::Overview());
  std::string name, line, usage, description;
  std::getline(overview, name);
  while (std::getline(overview, line)) {
    if (usage.empty() && line.rfind("usage: ", 0) == 0) {
      usage = line.substr(7);
    } else if (!usage.empty() && !(description.empty() && line.empty())) {
      description += line + "\n";
    }
  }
  std::string page = ".\\\" motes(1), written by \"motes help --man\" from the program's own help.\n";
  page += ".TH MOTES 1 \"\" \"motes " + Version::Number() + "\" \"User Commands\"\n";
  page += ".SH NAME\n" + Escape(name) + "\n";
  page += ".SH SYNOPSIS\n.nf\n" + Escape(usage) + "\n.fi\n";
  page += ".SH DESCRIPTION\n.nf\n" + Escape(description) + ".fi\n";
  page += ".SH COMMANDS\n";
  for (const CommandSpec& c : CommandTable::All()) {
    page += ".SS " + Escape(c.name) + "\n.nf\n" + Escape(c.help()) + ".fi\n";
  }
  page +=
      ".SH SEE ALSO\n\\fBmotes describe \\-\\-markdown\\fR writes the whole scene format.\n"
      "The installed documentation (share/doc/motes) holds it as scene-format.md,\n"
      "and host-sdk.md: how a program of its own loads the module.\n";
  return page;
}

}  // namespace motes::host
