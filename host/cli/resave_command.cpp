/*
 * Loads a scene through the module and writes back what its objects save, changing at most the one
 * attribute that names the media folder. Run does the loading and writing; Rebase, a pure
 * text-to-text step between them, is skipped for standard output. Once the module is open, Run
 * collects its result in a status instead of returning early, because the host's balance is to be
 * checked on every path, after the scene is gone.
 */
#include "host/cli/resave_command.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "host/cli/command_line.h"
#include "host/io/input_file.h"
#include "host/io/output_file.h"
#include "host/scene/pugi_dom.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;

// The folder holding `file`, absolute and with links resolved as far as the path exists. It is
// made absolute first because a bare name such as scene.xml has an empty parent path; from /work
// it gives /work. Errors go to ec, so nothing is thrown for them.
fs::path Folder(const std::string& file) {
  std::error_code ec;
  return fs::weakly_canonical(fs::absolute(fs::path(file), ec).parent_path(), ec);
}

}  // namespace

const char* ResaveCommand::Help() {
  return "usage: motes resave IN OUT [--module PATH]\n"
         "\n"
         "Loads every object of the scene IN and writes the scene to OUT: the scene's\n"
         "settings as they were, every object as its own Save writes it. Resaving\n"
         "the result gives the same bytes again. When OUT is in another folder, the\n"
         "scene's media folder is rebased onto OUT's folder, so OUT finds the same\n"
         "images; missing folders above OUT are created. OUT - writes to standard\n"
         "output; an existing OUT is replaced only when it is a regular file (a\n"
         "symbolic link is followed to a regular file only). IN - reads the scene\n"
         "from standard input, its media folder relative to the working folder.\n";
}

// Returns early with the text byte for byte wherever no change is needed; only the last lines
// write the document anew. With media in /a/media and OUT in /b/out, the attribute becomes
// ../../a/media.
std::string ResaveCommand::Rebase(const std::string& text, const std::string& mediaFolder, const std::string& inFolder,
                                  const std::string& outFolder) {
  std::error_code ec;
  // Both folders are resolved so that two spellings of one folder, such as a link and its target,
  // compare equal.
  const fs::path in = fs::weakly_canonical(fs::path(inFolder), ec);
  const fs::path out = fs::weakly_canonical(fs::path(outFolder), ec);
  if (in == out) return text;
  XmlDocument document;
  if (!document.Parse(text).ok) return text;
  pugi::xml_node root = document.Document().document_element();
  const pugi::xml_attribute written = root.attribute("media");
  // An absolute media folder stays as written.
  if (written && fs::path(written.value()).is_absolute()) return text;
  const fs::path media = fs::weakly_canonical(fs::path(mediaFolder), ec);
  // The folder as written may already lead there from OUT (a link, a copy of
  // the folder layout): then nothing changes.
  const fs::path asWritten = out / (written ? written.value() : ".");
  // A missing attribute counts as ".", that is OUT's own folder, so a scene without one gets it
  // only when its media lie elsewhere.
  if (fs::weakly_canonical(asWritten, ec) == media) return text;
  // Works on the names alone, without looking at the disk. That is why both paths were resolved
  // before: a ".." counted across a link could lead to another folder.
  std::string relative = media.lexically_relative(out).generic_string();
  // Empty means that no relative path leads from one to the other; the absolute path is written
  // then.
  if (relative.empty()) relative = media.generic_string();
  pugi::xml_attribute attribute = written ? written : root.append_attribute("media");
  attribute.set_value(relative.c_str());
  return document.ToString();
}

// No options of its own, but Parse needs a table.
const std::vector<OptionSpec>& ResaveCommand::Options() {
  static const std::vector<OptionSpec> options = {};
  return options;
}

int ResaveCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("resave", error);
  if (line.Positionals().size() != 2) return context.Usage("resave", "needs IN and OUT");
  std::string inPath = line.Positionals()[0];
  const std::string& outPath = line.Positionals()[1];
  // Optional, so that empty standard input is still loaded as text and not taken for a file name.
  std::optional<std::string> inText;
  if (inPath == InputFile::kStandardInput) {
    inText.emplace();
    if (!context.ReadStandardInput(&*inText)) return CommandContext::kUsage;
    inPath = InputFile::kStandardInputName;
  }
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  RenderHost host;
  int status = CommandContext::kOk;
  {
    // The inner block ends the scene's life before CheckBalance below; with the scene still alive,
    // whatever its objects hold from the host would still be counted.
    Scene scene(module, host);
    Diagnostic problem;
    const bool loaded = inText ? scene.LoadText(*inText, inPath, &problem) : scene.LoadFile(inPath, &problem);
    if (!loaded) {
      context.Error(problem.Format());
      status = CommandContext::kUsage;
    } else {
      const bool toStandardOutput = outPath == OutputFile::kStandardOutput;
      std::error_code ec;
      const fs::path outFolder = fs::absolute(fs::path(outPath), ec).parent_path();
      if (!toStandardOutput) fs::create_directories(outFolder, ec);
      // Looks at the folder itself, because create_directories also returns false when the folder
      // was there already. A regular file of that name gives no error code, hence the second
      // wording.
      if (!toStandardOutput && !fs::is_directory(outFolder, ec)) {
        context.Error(outPath + ": cannot create the folder " + outFolder.string() +
                      (ec ? " (" + ec.message() + ")" : std::string(" (a file has its name)")));
        status = CommandContext::kFailure;
      } else {
        // Standard output goes wherever the user sends it: the text stays
        // as it is, relative to the scene it came from.
        const std::string text = toStandardOutput ? scene.Save()
                                                  : Rebase(scene.Save(), scene.Settings().mediaFolder,
                                                           Folder(inPath).string(), Folder(outPath).string());
        // A document a user keeps: flushed to the disk before it replaces
        // the old one.
        OutputFile file;
        file.SetDurable(true);
        // Each step runs only if the one before succeeded, so Commit is never reached after a
        // failed write, and `error` tells of the step that failed.
        const bool written =
            file.Open(outPath, &error, context.Out()) && file.Write(text, &error) && file.Commit(&error);
        if (!file.Notice().empty()) context.Error(file.Notice());
        if (!written) {
          context.Error(outPath + ": " + error);
          status = CommandContext::kFailure;
        }
      }
    }
  }
  std::string balance;
  // Overrides the earlier status: even when OUT has been written, an unbalanced host makes the
  // command fail.
  if (!host.CheckBalance(&balance)) {
    context.Error(inPath + ": " + balance);
    status = CommandContext::kFailure;
  }
  return status;
}

}  // namespace motes::host
