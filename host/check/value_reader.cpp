/*
 * Turns attribute text into a double and then judges that number against a value kind, giving back
 * a message or an empty string. Problem sends any kind but text through ReadNumber first, so the
 * range tests see only parsed numbers. The functions keep no state, and the order of the tests
 * decides which message wins.
 */
#include "host/check/value_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace motes::host {
namespace {

std::string Shortest(double v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

std::string KeptClause(const std::string& kept) {
  return kept.empty() ? std::string("; it is ignored") : "; the object keeps " + kept;
}

}  // namespace

const char* ValueReader::KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNumber:
      return "number";
    case ValueKind::kWholeNumber:
      return "whole number";
    case ValueKind::kCount:
      return "count";
    case ValueKind::kFlag:
      return "flag";
    case ValueKind::kByte:
      return "byte";
    case ValueKind::kText:
      return "text";
  }
  return "?";
}

bool ValueReader::ReadNumber(std::string_view text, double* value) {
  // Text of nothing but blanks is not a number, and neither is empty text.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  // std::from_chars refuses a leading '+', so it is dropped here. The second test keeps "+-5" from
  // then being read as -5.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  double parsed = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole text must be consumed: "12px" stops at the 'p' and is refused.
  if (ptr != text.data() + text.size()) {
    // A NaN with a payload ("nan(0x...)") is written by the objects
    // themselves; it is a number, if not a useful one.
    if (text.find("nan(") != std::string_view::npos) {
      *value = std::nan("");
      return true;
    }
    return false;
  }
  if (ec == std::errc::result_out_of_range) {
    parsed = text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  } else if (ec != std::errc()) {
    return false;
  }
  *value = parsed;
  return true;
}

std::string ValueReader::Problem(ValueKind kind, std::string_view text, const std::string& kept) {
  if (kind == ValueKind::kText) return "";
  double v = 0.0;
  if (!ReadNumber(text, &v)) {
    return std::string("not a ") + (kind == ValueKind::kNumber ? "number" : KindName(kind)) + KeptClause(kept);
  }
  if (!std::isfinite(v)) return "not a finite number";
  if (kind == ValueKind::kNumber) return "";
  const double whole = std::trunc(v);
  std::string problem;
  // This message is held back because a range message takes precedence. A count of 2.5 is reported
  // as read as 2, but a count of 0.5 truncates to 0 and gets the "at least 1" message instead.
  if (whole != v) problem = "a whole number is expected (read as " + Shortest(whole) + ")";
  switch (kind) {
    case ValueKind::kCount:
      if (whole < 1) return "a count of at least 1 is expected (read as 1)";
      break;
    case ValueKind::kFlag:
      if (whole != 0 && whole != 1) return "a flag is 0 or 1";
      break;
    case ValueKind::kByte:
      if (whole < 0 || whole > 255) return "a byte is a whole number from 0 to 255 (only the low 8 bits are kept)";
      break;
    default:
      break;
  }
  // Catches what the switch lets through, such as a count of 3000000000.
  if (whole < INT32_MIN || whole > INT32_MAX) return "beyond the range of a 32-bit whole number";
  return problem;
}

}  // namespace motes::host
