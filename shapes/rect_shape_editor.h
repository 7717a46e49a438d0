// The editor companion of RectShape: describes the size, outline and ordered flags, and the outline's columns and rows, after the
// base's position and angles. Defaults are those of a new RectShape.
#pragma once

#include <cstdint>

#include "model/editor_companion.h"

namespace motes {

class EmitterShape;

class RectShapeEditor : public TableEditor {
 public:
  RectShapeEditor(void* context, EmitterShape* shape, int32_t flags);

 protected:
  ~RectShapeEditor() override = default;
};

}  // namespace motes
