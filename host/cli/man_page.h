// The manual page motes(1), in roff, made from the command's own help: the
// overview of motes --help and the help text of every command, so the page
// says what the program says.
#pragma once

#include <string>

namespace motes::host {

class ManPage {
 public:
  static std::string Text();
  // Text for a roff no-fill block: backslashes, hyphens and lines that
  // would read as requests escaped.
  static std::string Escape(const std::string& text);
};

}  // namespace motes::host
