// Input: requests to the API of motes serve, one a line: the first byte
// picks the request (f field, t track, u undo, r redo, s save, S save
// replacing an unloadable file, x a body of another type), the rest of
// the line is its body. They are handed to PreviewApi as the server hands
// them over, against a live copy of tests/host/scenes/fountain.xml (the module
// opened for real). Every answer must be JSON (an error message exactly
// when it is not a 200) with one of the statuses the API gives; after the
// requests the scene's text must load again and render a frame, and the
// file on the disk must be either the original or the text of a save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "host/serve/live_scene.h"
#include "host/serve/preview_api.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes::host;
using nlohmann::json;

// Requests of one input, at most: each is a whole edit of a live scene.
constexpr int kMaxRequests = 24;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "api_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example with its media folder made absolute, in a folder of this
// process's own.
const std::string& ScenePath() {
  static const std::string path = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("motes-api-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "fountain.xml").string();
  }();
  return path;
}

const std::string& Original() {
  static const std::string text = [] {
    std::string t = ReadAll(MOTES_SOURCE_DIR "/tests/host/scenes/fountain.xml");
    const std::string media = "media=\"media\"";
    const std::size_t at = t.find(media);
    if (at != std::string::npos) t.replace(at, media.size(), "media=\"" MOTES_SOURCE_DIR "/examples/media\"");
    return t;
  }();
  return text;
}

void Check(const ApiAnswer& answer, const std::string& request) {
  static const int statuses[] = {200, 400, 404, 409, 413, 500};
  bool known = false;
  for (const int s : statuses) known = known || s == answer.status;
  if (!known) Fail("status " + std::to_string(answer.status) + " for " + request);
  const json body = json::parse(answer.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) Fail("an answer that is not a JSON object for " + request);
  if ((answer.status != 200) != body.contains("error")) Fail("an error message out of step with the status");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  {
    std::ofstream(ScenePath(), std::ios::binary | std::ios::trunc) << Original();
  }
  LiveScene scene(motes::fuzz::OpenedModule("api_fuzz"), ScenePath());
  std::string error;
  if (!scene.Open(&error)) Fail("the example does not open: " + error);
  PreviewApi api(scene);
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string saved = Original();
  std::size_t start = 0;
  for (int n = 0; n < kMaxRequests && start < input.size(); ++n) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const char kind = input[start];
    const std::string body = input.substr(start + 1, end - start - 1);
    start = end + 1;
    const char* path = kind == 't'                  ? "/api/track"
                       : kind == 'u'                ? "/api/undo"
                       : kind == 'r'                ? "/api/redo"
                       : kind == 's' || kind == 'S' ? "/api/save"
                                                    : "/api/field";
    const std::string type = kind == 'x' ? "text/plain" : "application/json";
    const ApiAnswer answer = api.Post(path, type, kind == 'S' ? R"({"replace":true})" : body);
    Check(answer, path);
    if (kind == 's' || kind == 'S') {
      if (answer.status == 200) saved = scene.Text();
    }
  }
  // The live text is a scene again, as Save would write it.
  {
    RenderHost host;
    Scene again(motes::fuzz::OpenedModule("api_fuzz"), host);
    motes::host::Diagnostic problem;
    if (!again.LoadText(scene.Text(), ScenePath(), &problem)) Fail("the live text does not load: " + problem.Format());
  }
  std::string png;
  ApiError failure;
  if (!scene.Frame(3, &png, &failure)) Fail("frame 3 does not render: " + failure.message);
  if (ReadAll(ScenePath()) != saved) Fail("the file on the disk is neither the original nor the last save");
  return 0;
}
