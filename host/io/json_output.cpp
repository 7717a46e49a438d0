/*
 * Dumps documents without indentation and with the replace handler, since the library's default
 * handler throws on text that is not UTF-8.
 */
#include "host/io/json_output.h"

namespace motes::host {

std::string JsonOutput::Text(const nlohmann::ordered_json& document) {
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

nlohmann::ordered_json JsonOutput::TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace motes::host
