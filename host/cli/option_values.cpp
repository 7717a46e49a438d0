/*
 * Parses option values from text into numbers, returning false for anything malformed or out of
 * range. ParseUnsigned is the strict base that the frame and checkpoint parsers build on;
 * ParseByteCount reads its digits itself, because a unit may follow them.
 */
#include "host/cli/option_values.h"

#include <charconv>
#include <climits>

#include "host/scene/scene.h"

namespace motes::host {

bool OptionValues::ParseUnsigned(const std::string& text, uint32_t* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, *value);
  // The whole text must be digits: from_chars accepts no leading space or sign and reports
  // overflow. On false the value may still have changed: "12x" stores 12.
  return ec == std::errc() && ptr == end && ptr != begin;
}

bool OptionValues::ParseByteCount(const std::string& text, int64_t* bytes) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  uint64_t count = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, count);
  if (ec != std::errc() || ptr == begin) return false;
  std::string unit(ptr, end);
  // Shortens KiB, MiB and GiB to their first letter, so "2KiB" is 2 << 10 = 2048. "KB" is refused.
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
  // Compared before shifting, so no bits are lost: with G the largest count is 8589934591.
  if (count > (static_cast<uint64_t>(INT64_MAX) >> shift)) return false;
  *bytes = static_cast<int64_t>(count << shift);
  return true;
}

bool OptionValues::ParseFrames(const std::string& text, int32_t* first, int32_t* last) {
  const std::size_t dash = text.find('-');
  uint32_t a = 0, b = 0;
  // A single number is a range of one frame: "7" gives 7 to 7. "10-" and "1-2-3" fail, as the part
  // after the first dash must be a number.
  if (dash == std::string::npos) {
    if (!ParseUnsigned(text, &a)) return false;
    b = a;
  } else if (!ParseUnsigned(text.substr(0, dash), &a) || !ParseUnsigned(text.substr(dash + 1), &b)) {
    return false;
  }
  const auto max = static_cast<uint32_t>(SceneSettings::kMaxFrame);
  // Both ends are checked before either output is written, so a refused range leaves the caller's
  // values alone.
  if (a > max || b > max || a > b) return false;
  *first = static_cast<int32_t>(a);
  *last = static_cast<int32_t>(b);
  return true;
}

bool OptionValues::ParseCheckpointEvery(const std::string& text, int32_t* every) {
  uint32_t n = 0;
  // 0 is refused, since an interval of no frames has no meaning.
  if (!ParseUnsigned(text, &n) || n < 1 || n > static_cast<uint32_t>(SceneSettings::kMaxFrame)) return false;
  *every = static_cast<int32_t>(n);
  return true;
}

}  // namespace motes::host
