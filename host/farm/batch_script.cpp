/*
 * Builds bash text in layers: Quote makes one word, Command joins such words with spaces, and
 * Script puts the header lines before a body.
 */
#include "host/farm/batch_script.h"

namespace motes::host {

std::string BatchScript::Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string BatchScript::Command(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    line += Quote(w);
  }
  return line;
}

std::string BatchScript::Script(const std::vector<std::string>& comments, const std::string& body) {
  std::string text = "#!/bin/bash\n";
  for (const std::string& c : comments) text += "# " + c + "\n";
  return text + "set -euo pipefail\n" + body;
}

}  // namespace motes::host
