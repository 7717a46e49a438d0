#include "host/serve/slider_ranges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/check/key_descriptions.h"

namespace motes::host {
namespace {

// A step of about a thousandth of the span, rounded to 1, 2 or 5 times a
// power of ten.
double NiceStep(double span) {
  const double rough = span / 1000;
  if (!(rough > 0)) return 0.001;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

}  // namespace

SliderRange SliderRanges::For(std::string_view type, std::string_view key, FieldKind kind, float defaultValue) {
  SliderRange range;
  bool known = false;
  const KeyDescription* row = KeyDescriptions::Attribute(type, "", key);
  // The module's span for the key: what the examples and presets use, with
  // room either side.
  if (row != nullptr && !std::isnan(row->sliderLow) && !std::isnan(row->sliderHigh)) {
    range.min = row->sliderLow;
    range.max = row->sliderHigh;
    known = true;
  }
  if (!known && row != nullptr && std::string_view(row->unit) == "percent") {
    range = {0, 100, 1};
    known = true;
  }
  if (!known) {
    // Nothing known: from zero (or its mirror for a negative default) to a
    // few times the default.
    const double reach = std::max(1.0, 4.0 * std::fabs(static_cast<double>(defaultValue)));
    range.min = defaultValue < 0 ? -reach : 0;
    range.max = reach;
  }
  if (row != nullptr) {
    if (!std::isnan(row->low)) range.min = std::max(range.min, row->low < 1e-20 && row->low > 0 ? 0.0 : row->low);
    if (!std::isnan(row->high)) range.max = std::min(range.max, row->high);
  }
  const bool whole =
      kind == FieldKind::kIntegerField || kind == FieldKind::kCountField || kind == FieldKind::kByteField;
  if (kind == FieldKind::kByteField) {
    range.min = std::max(range.min, 0.0);
    range.max = std::min(range.max, 255.0);
  }
  if (kind == FieldKind::kCountField) range.min = std::max(range.min, 1.0);
  if (range.max <= range.min) range.max = range.min + 1;
  range.step = whole ? 1 : NiceStep(range.max - range.min);
  return range;
}

}  // namespace motes::host
