// The editor companion of PointShape: describes the ordered flag, the fan's direction count and the position track, after the
// base's position and angles. Defaults are those of a new PointShape.
#pragma once

#include <cstdint>

#include "model/editor_companion.h"

namespace motes {

class EmitterShape;

class PointShapeEditor : public TableEditor {
 public:
  PointShapeEditor(void* context, EmitterShape* shape, int32_t flags);

 protected:
  ~PointShapeEditor() override = default;
};

}  // namespace motes
