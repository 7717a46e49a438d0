// The bash completion as bash runs it: the script motes writes, sourced, and
// its function called for a command line, printing what it offers.
#include "host/cli/completion_script.h"

#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ReadFile;
using testing::ShellQuote;
using testing::TempFolder;
using testing::WriteFile;

// What the completion offers for `words`, the last one being completed, one
// per line, sorted; run in `folder`.
std::string Offers(const TempFolder& folder, const std::vector<std::string>& words) {
  WriteFile(folder / "motes.bash", CompletionScript::Bash());
  std::string array;
  for (const std::string& w : words) array += " " + ShellQuote(w);
  const std::string script = "source motes.bash\nCOMP_WORDS=(" + array +
                             ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                             "\n_motes 2>/dev/null\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  WriteFile(folder / "run.sh", script);
  const std::string command = "cd " + ShellQuote(folder.Path().string()) + " && bash run.sh > offers";
  if (std::system(command.c_str()) != 0) return "bash failed";
  return ReadFile(folder / "offers");
}

TEST(CompletionScriptTest, BashOffersCommandsOptionsAndOperandsByKind) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "out");
  WriteFile(folder / "sparks.xml", "<scene/>");
  WriteFile(folder / "notes.txt", "");
  const std::string motes = testing::BuildDir() + "/motes";
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{motes, "re"}, "render\nresave\n"},
      {{motes, "--mo"}, "--module\n"},
      {{motes, "render", "--p"}, "--pattern\n--png-compression\n--progress\n"},
      {{motes, "check", "-"}, "--json\n"},
      // Scenes are XML files (and folders on the way to them); -o wants a folder.
      {{motes, "render", ""}, "out\nsparks.xml\n"},
      {{motes, "render", "sparks.xml", "-o", ""}, "out\n"},
      {{motes, "render", "--frames", ""}, "\n"},
      {{motes, "new", "--preset", "s"}, "smoke\nsnow\nsparkles\n"},
      // Type names come from the module, through the motes being completed.
      {{motes, "describe", "Sp"}, "SparkEffect\nSpriteParticleEffect\n"},
      {{motes, "help", "ma"}, "make-images\n"},
      {{motes, "completion", ""}, "bash\nzsh\n"},
  };
  for (const auto& [words, offers] : cases) {
    EXPECT_EQ(Offers(folder, words), offers) << words.back();
  }
}

}  // namespace
}  // namespace motes::host
