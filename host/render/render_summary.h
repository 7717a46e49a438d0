// What a finished render reports: the frames and the time they took, the
// replay before the first frame, the particles alive at the last frame, the
// warnings printed on the way and every output written. Printed as the
// lines `motes render` ends with, or as one JSON document (--json) for
// scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace motes::host {

class RenderSummary {
 public:
  // One thing the render wrote: its kind ("frames", "sheet", "preview", and
  // whatever else a render makes) and where. For the frames, `path` is the
  // pattern of their names (frame_%05d.png in the folder), or "-" when they
  // went to standard output.
  struct Output {
    std::string kind;
    std::string path;
  };

  int32_t first = 0;
  int32_t last = 0;
  double seconds = 0.0;
  // Frames simulated before the first, and the seconds that took (0 when
  // the render starts at the scene's start).
  int32_t replayedFrom = 0;
  int64_t replayed = 0;
  double replaySeconds = 0.0;
  int64_t liveAtLast = 0;
  std::vector<std::string> warnings;
  std::vector<Output> outputs;

  int64_t Frames() const { return int64_t{last} - first + 1; }
  void AddOutput(std::string kind, std::string path) { outputs.push_back({std::move(kind), std::move(path)}); }
  // "motes: 100 frames (0-99) in 1.23 s, 81.3 fps; ..." and a line per output.
  std::string Text() const;
  // {"frames": {"first", "last", "count"}, "seconds", "fps", "replayed":
  //  {"first", "last", "seconds"} or null, "liveAtLast", "warnings": [...],
  //  "outputs": [{"kind", "path"}, ...]}, on one line.
  std::string Json() const;
};

}  // namespace motes::host
