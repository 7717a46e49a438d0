/*
 * Splits a pattern at its %d into the text before, the text after and a digit width, then builds
 * and recognizes frame names from those parts. The constructor sets kDefault, so Name and Match
 * have a pattern from the start. Match checks its result against Name, which keeps the two in
 * agreement.
 */
#include "host/render/frame_pattern.h"

#include <charconv>

namespace motes::host {

bool FramePattern::Set(const std::string& pattern, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "frame names '" + pattern + "': " + why;
    return false;
  };
  // Parsed into locals and stored only at the end, so a refused pattern leaves the old one whole.
  // "frame_%05d.png" gives prefix "frame_", width 5 and suffix ".png".
  std::string prefix, suffix;
  int width = 0;
  bool number = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    std::string& part = number ? suffix : prefix;
    if (c == '/' || c == '\\') return fail("no folders in frame names (render into the folder with -o)");
    if (c != '%') {
      part += c;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      part += '%';
      ++i;
      continue;
    }
    // %d, %0Nd or %Nd: the number, padded with zeros to N digits.
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '0') ++j;
    // Digits are read only while w is below 100, so a long run of them cannot overflow it; such a
    // width is refused below either way.
    int w = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && w < 100) w = w * 10 + (pattern[j++] - '0');
    if (j >= pattern.size() || pattern[j] != 'd') return fail("% must be %d, %05d or %% (for a percent sign)");
    if (number) return fail("one %d only");
    if (w > 9) return fail("frame numbers have at most 9 digits");
    number = true;
    width = w;
    i = j;
  }
  if (!number) return fail("needs a %d for the frame number, as in frame_%05d.png");
  if (suffix.size() < 4 || suffix.compare(suffix.size() - 4, 4, ".png") != 0) {
    return fail("frames are PNG images: end the pattern in .png");
  }
  text_ = pattern;
  prefix_ = prefix;
  suffix_ = suffix;
  width_ = width;
  return true;
}

std::string FramePattern::Name(int32_t frame) const {
  std::string digits = std::to_string(frame);
  // Pads but never cuts: with width 5, 42 becomes 00042 and 1234567 stays whole.
  if (static_cast<int>(digits.size()) < width_) digits.insert(0, static_cast<std::size_t>(width_) - digits.size(), '0');
  return prefix_ + digits + suffix_;
}

bool FramePattern::Match(const std::string& name, int32_t* frame) const {
  // The <= leaves at least one character for the number and keeps prefix and suffix from
  // overlapping.
  if (name.size() <= prefix_.size() + suffix_.size() || name.compare(0, prefix_.size(), prefix_) != 0 ||
      name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0) {
    return false;
  }
  const char* begin = name.data() + prefix_.size();
  const char* end = name.data() + name.size() - suffix_.size();
  int32_t n = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, n);
  // Rebuilding the name refuses other spellings: with %05d, frame_7.png reads as 7 but is not
  // frame_00007.png.
  if (ec != std::errc() || ptr != end || n < 0 || Name(n) != name) return false;
  *frame = n;
  return true;
}

}  // namespace motes::host
