/*
 * Prepares a folder and fills it with the example images. Run creates the folder, takes its lock,
 * clears leftovers, lets ExampleImages write the files and then prints their paths, one to a line.
 */
#include "host/cli/make_images_command.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "host/cli/command_line.h"
#include "host/cli/example_images.h"
#include "host/io/output_folder_lock.h"

namespace motes::host {

const char* MakeImagesCommand::Help() {
  return "usage: motes make-images DIR\n"
         "\n"
         "Writes the images the example scenes use into DIR (created when missing):\n"
         "a mask, a sequence of sprite frames, a background picture and the built-in\n"
         "sprites as files.\n";
}

const std::vector<OptionSpec>& MakeImagesCommand::Options() {
  static const std::vector<OptionSpec> options = {};
  return options;
}

int MakeImagesCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("make-images", error);
  if (line.Positionals().size() != 1) return context.Usage("make-images", "needs one folder");
  const std::string& folder = line.Positionals()[0];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Tests the result rather than create_directories' return value, which is false for a folder
  // that already exists. A plain file of that name fails here.
  if (!std::filesystem::is_directory(folder, ec)) {
    context.Error(folder + ": cannot create the folder");
    return CommandContext::kFailure;
  }
  OutputFolderLock lock;
  if (!lock.Acquire(folder, "pid " + std::to_string(::getpid()) + ": motes make-images " + folder, &error)) {
    context.Error(folder + ": " + error);
    return CommandContext::kFailure;
  }
  // Must follow the lock: without it, the temporaries could belong to another process still
  // writing. The lock object lives until Run returns, so it covers the writing too.
  lock.RemoveStaleTemporaries();
  std::vector<std::string> written;
  if (!ExampleImages::WriteAll(folder, &written, &error)) {
    context.Error(error);
    return CommandContext::kFailure;
  }
  // Reached only when every image was written; after a failure the error alone is shown, even if
  // some files are in place.
  for (const std::string& f : written) context.Write(f + "\n");
  return CommandContext::kOk;
}

}  // namespace motes::host
