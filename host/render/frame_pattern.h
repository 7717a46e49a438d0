// The names of a render's frame files, from a pattern such as
// "frame_%05d.png": one %d for the frame number (optionally zero-padded to
// a width, %05d), %% for a percent sign, no folder separators, ending in
// ".png".
#pragma once

#include <cstdint>
#include <string>

namespace motes::host {

class FramePattern {
 public:
  static constexpr const char kDefault[] = "frame_%05d.png";

  FramePattern() { Set(kDefault, nullptr); }
  // False with a reason; the pattern is then unchanged.
  bool Set(const std::string& pattern, std::string* error);
  const std::string& Text() const { return text_; }

  std::string Name(int32_t frame) const;
  // Whether `name` is the name of a frame; its number out.
  bool Match(const std::string& name, int32_t* frame) const;

 private:
  std::string text_;
  std::string prefix_;
  std::string suffix_;
  int width_ = 0;
};

}  // namespace motes::host
