// What a finished render reports: the frames and the time they took, the
// frames found complete already, where the render started from (a
// checkpoint, a replay), the particles alive at the last frame, the
// warnings printed on the way and every output written. Printed as the
// lines `motes render` ends with, or as one JSON document (--json) for
// scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace motes::host {

class RenderSummary {
 public:
  // One thing the render wrote: its kind ("frames", "checkpoints", "sheet",
  // "preview", "video") and where. For the frames, `path` is the pattern of
  // their names (frame_%05d.png in the folder), or "-" when they went to
  // standard output; for checkpoints, their folder.
  struct Output {
    std::string kind;
    std::string path;
  };

  int32_t first = 0;
  int32_t last = 0;
  // Frames of the range found complete on disk (--resume), not rendered.
  int64_t complete = 0;
  double seconds = 0.0;
  // The checkpoint file the render started from, empty for none.
  std::string startedFrom;
  // Frames simulated before the first, and the seconds that took (0 when
  // the render starts where its replay would).
  int32_t replayedFrom = 0;
  int64_t replayed = 0;
  double replaySeconds = 0.0;
  // Unknown when the last frame was not rendered (found complete).
  std::optional<int64_t> liveAtLast;
  int64_t checkpointsWritten = 0;
  std::vector<std::string> warnings;
  std::vector<Output> outputs;

  int64_t Frames() const { return int64_t{last} - first + 1; }
  int64_t Rendered() const { return Frames() - complete; }
  void AddOutput(std::string kind, std::string path) { outputs.push_back({std::move(kind), std::move(path)}); }
  // "motes: 100 frames (0-99) in 1.23 s, 81.3 fps; ..." and a line per
  // output but the frames.
  std::string Text() const;
  // The line naming a written file: "motes: contact sheet DIR/sheet.png".
  static std::string FileLine(const Output& output);
  // {"frames": {"first", "last", "count", "rendered", "complete"},
  //  "seconds", "fps", "startedFrom", "replayed": {"first", "last",
  //  "seconds"}, "liveAtLast", "checkpointsWritten", "warnings": [...],
  //  "outputs": [{"kind", "path"}, ...]} on one line; what the render did
  //  not do is null.
  std::string Json() const;
};

}  // namespace motes::host
