#include "host/render/render_summary.h"

#include <cinttypes>
#include <cstdio>

#include "host/io/json_output.h"

namespace motes::host {
namespace {

double FramesPerSecond(int64_t frames, double seconds) {
  return seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}

}  // namespace

std::string RenderSummary::Text() const {
  char line[256];
  std::snprintf(line, sizeof line,
                "motes: %" PRId64 " frames (%" PRId32 "-%" PRId32 ") in %.2f s, %.1f fps; %" PRId64
                " particles alive at frame %" PRId32 "\n",
                Frames(), first, last, seconds, FramesPerSecond(Frames(), seconds), liveAtLast, last);
  std::string text = line;
  if (replayed > 0) {
    std::snprintf(line, sizeof line, "motes: frames %" PRId32 "-%" PRId32 " replayed first in %.2f s\n",
                  replayedFrom, static_cast<int32_t>(replayedFrom + replayed - 1), replaySeconds);
    text += line;
  }
  // The frames are where the user asked for them; the other files are named.
  for (const Output& o : outputs) {
    if (o.kind == "frames") continue;
    text += "motes: " + (o.kind == "sheet" ? std::string("contact sheet") : o.kind) + " " + o.path + "\n";
  }
  return text;
}

std::string RenderSummary::Json() const {
  nlohmann::ordered_json j;
  j["frames"] = {{"first", first}, {"last", last}, {"count", Frames()}};
  j["seconds"] = seconds;
  j["fps"] = FramesPerSecond(Frames(), seconds);
  if (replayed > 0) {
    j["replayed"] = {{"first", replayedFrom},
                     {"last", static_cast<int32_t>(replayedFrom + replayed - 1)},
                     {"seconds", replaySeconds}};
  } else {
    j["replayed"] = nullptr;
  }
  j["liveAtLast"] = liveAtLast;
  j["warnings"] = warnings;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Output& o : outputs) list.push_back({{"kind", o.kind}, {"path", o.path}});
  j["outputs"] = list;
  return JsonOutput::Text(j);
}

}  // namespace motes::host
