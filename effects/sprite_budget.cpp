/*
 * Sets a pixel allowance for one drawn frame and charges sprites against it. StartWith resets the
 * allowance and both counters; Pay then either deducts a sprite's whole cost or refuses it and
 * counts a skip.
 */
#include "effects/sprite_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/effect_constants.h"
#include "model/effect_base.h"

namespace motes {

namespace ec = effect_constants;

int64_t SpriteBudget::PixelsFor(int32_t frameWidth, int32_t frameHeight) {
  const double width = std::clamp(frameWidth, 0, ec::kSpriteBudgetFrameWidth);
  const double height = std::clamp(frameHeight, 0, ec::kSpriteBudgetFrameHeight);
  const double largest = static_cast<double>(ec::kSizeDefault) * ec::kBirthScale *
                         (1.0 + static_cast<double>(ec::kSizeVariationDefault) / ec::kVariationDivisor);
  const double side = std::ceil(largest * width) + ec::kSpriteBudgetMargin;
  const double rows = std::ceil(largest * height) + ec::kSpriteBudgetMargin;
  return static_cast<int64_t>(EffectBase::kMaxParticles) * 3 * static_cast<int64_t>(side * rows);
}

void SpriteBudget::StartWith(int64_t pixels) {
  pixelsLeft_ = pixels;
  drawn_ = 0;
  skipped_ = 0;
}

bool SpriteBudget::Pay(int64_t pixels) {
  // A refusal takes nothing, so a cheaper sprite can still follow: with 100 left, 150 is refused
  // and 80 then passes, leaving 20.
  if (pixels > pixelsLeft_) {
    if (skipped_ < std::numeric_limits<int32_t>::max()) ++skipped_;
    return false;
  }
  pixelsLeft_ -= pixels;
  return true;
}

}  // namespace motes
