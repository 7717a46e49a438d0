// motes resave IN OUT: loads every object of a scene and saves the scene
// again, its media folder rebased so that OUT renders wherever it is written.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class ResaveCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
  // The scene text with its media attribute pointing, from `outFolder`, at
  // the absolute `mediaFolder`; unchanged when `outFolder` is the folder the
  // scene was read from (`inFolder`), when the media folder is absolute, or
  // when the attribute as written already leads there from `outFolder`.
  static std::string Rebase(const std::string& text, const std::string& mediaFolder, const std::string& inFolder,
                            const std::string& outFolder);
};

}  // namespace motes::host
