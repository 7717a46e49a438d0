// The editor companion of MaskShape: describes the size, the mask's file name (read only; set through commands) and the position track, after the
// base's position and angles. Defaults are those of a new MaskShape.
#pragma once

#include <cstdint>

#include "model/editor_companion.h"

namespace motes {

class EmitterShape;

class MaskShapeEditor : public TableEditor {
 public:
  MaskShapeEditor(void* context, EmitterShape* shape, int32_t flags);

 protected:
  ~MaskShapeEditor() override = default;
};

}  // namespace motes
