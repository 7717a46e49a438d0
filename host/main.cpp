// motes: the reference host's command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/module_loader.h"

namespace {

// Opens the module and prints one line for each announced type; if it does not open, its error
// goes to stderr and the exit status is 1.
int Types(const std::string& modulePath) {
  motes::host::ModuleLoader module;
  if (!module.Open(modulePath)) {
    std::fprintf(stderr, "motes: %s\n", module.Error().c_str());
    return 1;
  }
  for (const auto& t : module.Types()) {
    std::printf("%s %s\n", t.family == motes::host::AnnouncedType::Family::kShape ? "shape" : "effect",
                t.name.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath = motes::host::DefaultModulePath();
  std::string command;
  for (int i = 1; i < argc; ++i) {
    // The option may stand before or after the command, and a later one replaces an earlier one.
    if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      modulePath = argv[++i];
    } else if (command.empty()) {
      command = argv[i];
    }
  }
  // Status 2 marks wrong usage, apart from the 1 of a module that fails.
  if (command == "types") return Types(modulePath);
  std::fprintf(stderr, "usage: motes types [--module PATH]\n");
  return 2;
}
