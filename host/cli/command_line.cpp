/*
 * Sorts a command's arguments into options and positionals by a table, and turns the text of
 * values into checked numbers. Parse files options under the long name of the table, whichever
 * spelling was typed, so lookups must use the long name. values_ keeps the last value and all_ the
 * full list. The number parsers return only success or failure and leave the message to the
 * caller.
 */
#include "host/cli/command_line.h"

#include <charconv>
#include <climits>

#include "host/check/near_names.h"

namespace motes::host {

// Empty both for an option not given and for a flag that was; Has tells them apart.
std::string CommandLine::Value(const std::string& option) const {
  auto it = values_.find(option);
  return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> CommandLine::Values(const std::string& option) const {
  auto it = all_.find(option);
  return it == all_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> CommandLine::Names(const std::vector<OptionSpec>& options) {
  std::vector<std::string> names;
  for (const OptionSpec& o : options) names.emplace_back(o.name);
  return names;
}

bool CommandLine::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                        std::string* error) {
  // Clearing first lets one object parse again. After a failure the arguments read so far remain,
  // so the results count only when Parse returns true.
  values_.clear();
  all_.clear();
  positionals_.clear();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is shorter than two characters and so stays an operand, which lets it stand for
    // standard input.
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
    // Splits at the first equals sign, so "--name=a=b" gives the value "a=b".
    if (a.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = a.substr(0, equals);
      value = a.substr(equals + 1);
      inlineValue = true;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : options) {
      if (name == o.name || (o.alias != nullptr && name == o.alias)) spec = &o;
    }
    // A short option with its value attached: -j4, -oDIR.
    if (spec == nullptr && a[1] != '-' && a.size() > 2) {
      // Tried only after the whole word matched no option. "-j4" matches the alias "-j" by its
      // first two characters and leaves "4" as the value.
      for (const OptionSpec& o : options) {
        if (o.takesValue && o.alias != nullptr && a.compare(0, 2, o.alias) == 0) {
          spec = &o;
          value = a.substr(2);
          inlineValue = true;
        }
      }
    }
    if (spec == nullptr) {
      *error = "unknown option '" + name + "'" + NearNames::Suggestion(name, Names(options));
      return false;
    }
    if (!spec->takesValue) {
      if (inlineValue) {
        *error = std::string(spec->name) + " takes no value";
        return false;
      }
      // A flag goes into values_ alone: Has finds it, while Values returns an empty list.
      values_[spec->name] = "";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *error = std::string(spec->name) + " needs a value";
        return false;
      }
      // The next word is taken as it is, even with a leading dash, and is skipped as an argument
      // of its own.
      value = args[++i];
    }
    values_[spec->name] = value;
    all_[spec->name].push_back(value);
  }
  return true;
}

bool CommandLine::ParseUnsigned(const std::string& text, uint32_t* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts no leading space or sign for an unsigned type and reports overflow.
  // Comparing ptr with end refuses trailing text such as "12x".
  const auto [ptr, ec] = std::from_chars(begin, end, *value);
  return ec == std::errc() && ptr == end && ptr != begin;
}

bool CommandLine::ParseFrames(const std::string& text, int32_t maxFrame, int32_t* first, int32_t* last) {
  // "3-7" gives 3 and 7. In "-5" and "5-" one half is empty, which ParseUnsigned refuses.
  const std::size_t dash = text.find('-');
  uint32_t a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!ParseUnsigned(text, &a)) return false;
    b = a;
  } else if (!ParseUnsigned(text.substr(0, dash), &a) || !ParseUnsigned(text.substr(dash + 1), &b)) {
    return false;
  }
  const auto max = static_cast<uint32_t>(maxFrame);
  if (a > max || b > max || a > b) return false;
  *first = static_cast<int32_t>(a);
  *last = static_cast<int32_t>(b);
  return true;
}

bool CommandLine::ParseCount(const std::string& text, int32_t min, int32_t max, int32_t* value) {
  uint32_t n = 0;
  // A negative min is refused before the cast, which would turn it into a huge number.
  if (!ParseUnsigned(text, &n) || min < 0 || n < static_cast<uint32_t>(min) || n > static_cast<uint32_t>(max)) {
    return false;
  }
  *value = static_cast<int32_t>(n);
  return true;
}

bool CommandLine::ParseByteCount(const std::string& text, int64_t* bytes) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  uint64_t count = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, count);
  if (ec != std::errc() || ptr == begin) return false;
  std::string unit(ptr, end);
  // Cuts the long form to its letter, so "GiB" becomes "G" and shares the branches below.
  if (unit.size() == 3 && unit.compare(1, 2, "iB") == 0) unit.resize(1);
  int shift = 0;
  if (unit == "K" || unit == "k") {
    shift = 10;
  } else if (unit == "M" || unit == "m") {
    shift = 20;
  } else if (unit == "G" || unit == "g") {
    shift = 30;
  } else if (!unit.empty()) {
    return false;
  }
  // Compares with the limit shifted down, because shifting count first could overflow unnoticed.
  // For G the limit is 8589934591; one more is refused.
  if (count > (static_cast<uint64_t>(INT64_MAX) >> shift)) return false;
  *bytes = static_cast<int64_t>(count << shift);
  return true;
}

}  // namespace motes::host
