// A minimal emitter shape for effect tests: every particle is born at one
// settable position with one settable direction; births are counted.
#pragma once

#include <cstdint>

#include "model/point2.h"
#include "model/shape_base.h"

namespace motes::testing {

class FixedEmitterShape : public ShapeBase {
 public:
  explicit FixedEmitterShape(void* hostContext);

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  EmitterShape* Clone() const override;
  EditorCompanion* CreateEditor(void*) override { return nullptr; }

  Point2 birthPosition{0.5f, 0.2f};
  // Straight down.
  Point2 birthDirection{0.0f, 1.0f};
  int32_t positionCalls = 0;
  int32_t directionCalls = 0;
  int32_t lastIndex = -1;
};

}  // namespace motes::testing
