// The span a property's slider covers on the page. The module's facts give
// each key's useful range where it has one (nothing outside it does
// anything useful), and the slider keeps within it; where an end is open,
// the slider covers the span the module's row gives, or one chosen here
// from the unit and the default. The number field beside the slider takes
// any value, and a value outside the span widens the slider to reach it.
#pragma once

#include <string_view>

#include "motes/editor_companion.h"

namespace motes::host {

struct SliderRange {
  double min = 0;
  double max = 1;
  double step = 0.01;
};

class SliderRanges {
 public:
  static SliderRange For(std::string_view type, std::string_view key, FieldKind kind, float defaultValue);
};

}  // namespace motes::host
