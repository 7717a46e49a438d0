/*
 * Turns the totals of a render into its closing report, as lines of text or as one JSON document.
 * Both forms read the same public fields, filled in beforehand by the caller, and both take the
 * frame rate from the rendered frames alone. Neither changes the summary.
 */
#include "host/render/render_summary.h"

#include <cinttypes>
#include <cstdio>

#include "host/io/json_output.h"

namespace motes::host {
namespace {

double FramesPerSecond(int64_t frames, double seconds) {
  // A time of zero gives 0.0 instead of a division, so neither report has to print an infinity or
  // NaN.
  return seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}

}  // namespace

std::string RenderSummary::Text() const {
  char line[320];
  // For the range 0-99 with 40 frames complete already, rendered in 2 s, this gives "60 frames
  // (0-99) in 2.00 s, 30.0 fps".
  std::snprintf(line, sizeof line, "motes: %" PRId64 " frames (%" PRId32 "-%" PRId32 ") in %.2f s, %.1f fps",
                Rendered(), first, last, seconds, FramesPerSecond(Rendered(), seconds));
  std::string text = line;
  if (complete > 0) {
    std::snprintf(line, sizeof line, ", %" PRId64 " complete on disk already", complete);
    text += line;
  }
  if (liveAtLast) {
    std::snprintf(line, sizeof line, "; %" PRId64 " particles alive at frame %" PRId32, *liveAtLast, last);
    text += line;
  }
  text += "\n";
  if (!startedFrom.empty()) text += "motes: started from checkpoint " + startedFrom + "\n";
  if (replayed > 0) {
    // The end is inclusive: replayedFrom 20 and replayed 30 print as 20-49. The sum is 64-bit
    // because replayed is, hence the wider second format.
    std::snprintf(line, sizeof line, "motes: frames %" PRId32 "-%" PRId64 " replayed first in %.2f s\n", replayedFrom,
                  replayedFrom + replayed - 1, replaySeconds);
    text += line;
  }
  // The frames are where the user asked for them; the other files are named.
  for (const Output& o : outputs) {
    if (o.kind == "frames") continue;
    if (o.kind == "checkpoints") {
      text += "motes: " + std::to_string(checkpointsWritten) + " checkpoint" + (checkpointsWritten == 1 ? "" : "s") +
              " written into " + o.path + "\n";
    } else {
      text += FileLine(o);
    }
  }
  return text;
}

std::string RenderSummary::FileLine(const Output& output) {
  return "motes: " + (output.kind == "sheet" ? std::string("contact sheet") : output.kind) + " " + output.path + "\n";
}

std::string RenderSummary::Json() const {
  using Json = nlohmann::ordered_json;
  Json j;
  j["frames"] = {
      {"first", first}, {"last", last}, {"count", Frames()}, {"rendered", Rendered()}, {"complete", complete}};
  j["seconds"] = seconds;
  j["fps"] = FramesPerSecond(Rendered(), seconds);
  j["startedFrom"] = JsonOutput::TextOrNull(startedFrom);
  j["replayed"] =
      replayed > 0 ? Json({{"first", replayedFrom}, {"last", replayedFrom + replayed - 1}, {"seconds", replaySeconds}})
                   : Json(nullptr);
  // Tests whether a count is present, not its value: zero live particles print as 0, an unknown
  // count as null.
  j["liveAtLast"] = liveAtLast ? Json(*liveAtLast) : Json(nullptr);
  j["checkpointsWritten"] = checkpointsWritten;
  j["warnings"] = warnings;
  Json list = Json::array();
  for (const Output& o : outputs) list.push_back({{"kind", o.kind}, {"path", o.path}});
  j["outputs"] = list;
  return JsonOutput::Text(j);
}

}  // namespace motes::host
