// The scenes the cross-build determinism driver runs, one row each. A row
// names a shape type and an effect type and lists what the host does to
// them before the first frame: properties, commands and track keys, in
// order, through the objects' own interfaces. To cover a new effect type,
// add a row (determinism_scenes.cpp) with its type name and the keys that
// reach its code paths; nothing else in the driver changes.
#pragma once

#include <cstdint>
#include <vector>

namespace motes_driver {

// What a property slot carries.
enum class Slot : int32_t {
  kFloat,  // a float
  kBits,   // the bits of an int32 (flags, counts kept as integers)
  kByte,   // one byte
};

struct Setting {
  const char* key;
  float value;
  Slot slot = Slot::kFloat;
};

// A DoCommand: with `text`, the argument is that narrow text; otherwise it
// is the three-float record (path points: x, y in the first two).
struct Command {
  const char* key;
  const char* text = nullptr;
  float record[3] = {0, 0, 0};
};

// A track key through the editing interface; `value` holds as many floats
// as the track's records have (1 scalar, 4 colour, 6 point).
struct TrackKey {
  const char* track;
  float time;
  float value[6];
};

// What the host's frame shows under the effect before it draws.
enum class Backdrop : int32_t {
  kDark,    // nearly black, a faint gradient
  kLedges,  // dark sky over bright ledges and a floor: sharp edges to land on
};

struct HostSetup {
  int32_t width = 160;
  // A height that is a multiple of 100 catches float rounding in the edge
  // map's rows.
  int32_t height = 100;
  // 0: the scalar paths; 3: the SSE2 / SSSE3 paths where the processor has them.
  int32_t simdLevel = 3;
  // 0..3: smoothing off (0, 1) or on (2, 3); the frame's alpha kept (1, 3).
  int32_t renderMode = 2;
  int32_t quality = 3;
  bool analysis = true;
  Backdrop backdrop = Backdrop::kLedges;
  uint32_t seed = 1;
  // Width ÷ height of a pixel as shown: 1 or a power of two, so that the
  // sprite aspect factor (width ÷ height × this) is one rounding.
  float pixelAspect = 1.0f;
};

// A scene runs from a Rewind(0) (its effect's preroll, when a setting asks
// for one) over kFrames frames, then again as a seek: Rewind(0), frames
// simulated up to the seek frame, which is drawn and must hash as in the
// straight run.
struct Scene {
  const char* name = "";
  const char* shapeType = "";
  const char* effectType = "";
  HostSetup host = {};
  std::vector<Setting> shapeSettings = {};
  std::vector<Command> shapeCommands = {};
  std::vector<TrackKey> shapeKeys = {};
  std::vector<Setting> effectSettings = {};
  std::vector<Command> effectCommands = {};
  std::vector<TrackKey> effectKeys = {};
};

// Files the scenes' image sequences find in the media folder; the host makes
// their pictures from their names.
const std::vector<const char*>& SequenceFiles();

const std::vector<Scene>& Scenes();
// An effect type with its defaults, emitting from the middle of the frame:
// for a registered type the list has no scene of yet.
Scene DefaultScene(const char* effectType);

}  // namespace motes_driver
