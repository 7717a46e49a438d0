#include "host/cli/command_line.h"

#include "host/check/near_names.h"

namespace motes::host {

std::string CommandLine::Value(const std::string& option) const {
  auto it = values_.find(option);
  return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> CommandLine::Values(const std::string& option) const {
  auto it = all_.find(option);
  return it == all_.end() ? std::vector<std::string>() : it->second;
}

bool CommandLine::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                        std::string* error) {
  values_.clear();
  all_.clear();
  positionals_.clear();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positionals_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    const std::size_t equals = a.find('=');
    if (a.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = a.substr(0, equals);
      value = a.substr(equals + 1);
      inlineValue = true;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : options) {
      if (name == o.name || (o.alias != nullptr && name == o.alias)) spec = &o;
    }
    if (spec == nullptr) {
      std::vector<std::string> known;
      for (const OptionSpec& o : options) known.emplace_back(o.name);
      *error = "unknown option '" + name + "'" + NearNames::Suggestion(name, known);
      return false;
    }
    if (!spec->takesValue) {
      if (inlineValue) {
        *error = std::string(spec->name) + " takes no value";
        return false;
      }
      values_[spec->name] = "";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *error = std::string(spec->name) + " needs a value";
        return false;
      }
      value = args[++i];
    }
    values_[spec->name] = value;
    all_[spec->name].push_back(value);
  }
  return true;
}

}  // namespace motes::host
