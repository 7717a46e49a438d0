// The text of the farm's job scripts: bash scripts in which every path is
// one single-quoted word (a quote inside becomes '\''), so no file name can
// end a word, start a command or expand. Nothing a scene contains is
// written into them: only the paths and numbers the farm was given and
// worked out.
#pragma once

#include <string>
#include <vector>

namespace motes::host {

class BatchScript {
 public:
  // One shell word of exactly `text`.
  static std::string Quote(const std::string& text);
  // A command line of quoted words.
  static std::string Command(const std::vector<std::string>& words);
  // "#!/bin/bash", strict mode, the comment lines (which must hold no
  // outside text), then the body.
  static std::string Script(const std::vector<std::string>& comments, const std::string& body);
};

}  // namespace motes::host
