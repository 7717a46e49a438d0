/*
 * Puts the host's version and build facts, fixed at compile time, into one line and prints it,
 * followed by a line about the module.
 */
#include "host/cli/version.h"

#if __has_include("motes_build_commit.h")
#include "motes_build_commit.h"
#endif
#ifndef MOTES_BUILD_COMMIT
// Used when there is no generated header or it defines no commit.
#define MOTES_BUILD_COMMIT "unknown"
#endif

namespace motes::host {

std::string Version::Number() { return MOTES_VERSION; }

std::string Version::HostLine() {
  std::string line = "motes " + Number() + " (commit " + MOTES_BUILD_COMMIT;
#if defined(__clang__)
  // Clang defines __GNUC__ too, so its test has to come before GCC's.
  line += ", clang " __clang_version__;
#elif defined(__GNUC__)
  line += ", GCC " __VERSION__;
#endif
#if defined(NDEBUG)
  line += ", optimised";
#else
  line += ", debug";
#endif
#if defined(__SANITIZE_ADDRESS__)
  line += ", AddressSanitizer";
#endif
  return line + ")";
}

int Version::Run(const CommandContext& context) {
  // Written before the module is opened, so the host's version appears even if that fails.
  context.Write(HostLine() + "\n");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  context.Write("module " + context.ModulePath() + ": plug-in interface version " + std::to_string(module.Version()) +
                ", " + std::to_string(module.Types().size()) + " types announced\n");
  return CommandContext::kOk;
}

}  // namespace motes::host
