// The editor companion of CircleShape: describes the ring's radius and point count, outline and ordered flags, and the position and count tracks, after the
// base's position and angles. Defaults are those of a new CircleShape.
#pragma once

#include <cstdint>

#include "model/editor_companion.h"

namespace motes {

class EmitterShape;

class CircleShapeEditor : public TableEditor {
 public:
  CircleShapeEditor(void* context, EmitterShape* shape, int32_t flags);

 protected:
  ~CircleShapeEditor() override = default;
};

}  // namespace motes
