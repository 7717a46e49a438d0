// --video FILE and --video-quality N, read the same way by motes render and
// motes assemble, with the help text they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

namespace motes::host {

class VideoOptions {
 public:
  static const std::vector<OptionSpec>& Specs();
  static const char* Help();
  // The video's file (empty without --video) and quality (-1 for the
  // codec's default); false with the usage message.
  static bool Read(const CommandLine& line, std::string* video, int32_t* quality, std::string* error);
};

}  // namespace motes::host
