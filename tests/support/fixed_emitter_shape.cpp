/*
 * Answers each birth query with the stored point or direction, whatever index is asked, and notes
 * the call for a test to read; both queries share lastIndex, and Clone copies the counts as well.
 */
#include "tests/support/fixed_emitter_shape.h"

#include "tests/support/recording_host.h"

namespace motes::testing {

FixedEmitterShape::FixedEmitterShape(void* hostContext) : ShapeBase(hostContext, "FixedEmitterShape", TestOwner()) {}

void FixedEmitterShape::GetBirthPosition(int32_t index, float* x, float* y) {
  ++positionCalls;
  lastIndex = index;
  *x = birthPosition.x;
  *y = birthPosition.y;
}

void FixedEmitterShape::GetBirthDirection(int32_t index, float* dx, float* dy) {
  ++directionCalls;
  lastIndex = index;
  *dx = birthDirection.x;
  *dy = birthDirection.y;
}

EmitterShape* FixedEmitterShape::Clone() const { return new FixedEmitterShape(*this); }

}  // namespace motes::testing
