// The editor companion of PathShape: describes the ordered flag, the steps per segment and the position track (points are edited through commands), after the
// base's position and angles. Defaults are those of a new PathShape.
#pragma once

#include <cstdint>

#include "model/editor_companion.h"

namespace motes {

class EmitterShape;

class PathShapeEditor : public TableEditor {
 public:
  PathShapeEditor(void* context, EmitterShape* shape, int32_t flags);

 protected:
  ~PathShapeEditor() override = default;
};

}  // namespace motes
