// The JSON documents the commands print for scripts (--json): one line
// each, UTF-8, and never a failure for text that is not UTF-8 (file names
// need not be): such bytes come out as U+FFFD.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace motes::host {

class JsonOutput {
 public:
  // The document on one line, with its newline.
  static std::string Text(const nlohmann::ordered_json& document);
  // The text, or null when it is empty (a finding without a key, say).
  static nlohmann::ordered_json TextOrNull(const std::string& text);
};

}  // namespace motes::host
