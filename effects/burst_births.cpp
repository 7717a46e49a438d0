/*
 * Reads an effect's burst settings once, in the constructor, and turns them into the starting
 * values of single children. Child turns the parent's screen direction by an angle within the fan,
 * scales it to a speed and adds a share of the parent's velocity, while Flash takes that share
 * alone. Both are const, so what changes between calls is the host's random sequence: reordering
 * the draws in Child gives different bursts.
 */
#include "effects/burst_births.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_constants.h"
#include "effects/particle_rules.h"
#include "effects/particle_system_effect.h"
#include "model/numeric.h"
#include "model/portable_math.h"

namespace motes {
namespace {

namespace ec = effect_constants;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

}  // namespace

BurstBirths::BurstBirths(const ParticleSystemEffect& fx)
    : host_(fx.GetHost()),
      count_(fx.Integer(Param::BurstCount)),
      spread_(fx.Value(Param::BurstSpread).base),
      angle_(fx.Value(Param::BurstAngle).base),
      sphere_(fx.Integer(Param::BurstSphere) != 0),
      speed_(fx.PerFrame(Param::BurstSpeed) * ec::kBirthScale),
      speedVariation_(fx.Value(Param::BurstSpeedVariation).base),
      inherit_(fx.Value(Param::BurstInherit).base),
      lifetime_(fx.Integer(Param::BurstLifetime)),
      lifetimeVariation_(fx.Value(Param::BurstLifetimeVariation).base),
      size_(fx.Value(Param::BurstSize).base * ec::kBirthScale),
      sizeVariation_(fx.Value(Param::BurstSizeVariation).base),
      flashSize_(fx.Value(Param::BurstFlash).base * ec::kBirthScale),
      flashLifetime_(
          std::max(ec::kBurstFlashMinSteps,
                   TruncateToInt32(static_cast<float>(fx.GetHost()->GetFrameRate()) * ec::kBurstFlashSeconds))),
      vertical_(fx.GetHost()->GetScaleFactor(kVerticalDirectionFactor)) {
  // A host without a usable aspect is taken to have square frames.
  if (!(vertical_ > 0.0f) || !std::isfinite(vertical_)) vertical_ = 1.0f;
}

BurstChild BurstBirths::Child(int32_t index, Point2 parentVelocity) const {
  // The parent's direction on the screen, where the spread is measured.
  double dx = parentVelocity.x;
  // Undoes the frame's aspect so that angles are true on the screen; the child's y is multiplied
  // by it again below. With vertical_ 2, a velocity of (0.01, 0.02) counts as 45 degrees.
  double dy = static_cast<double>(parentVelocity.y) / vertical_;
  const double length = PortableHypot(dx, dy);
  // A parent at rest has no direction to normalise, so the fan turns about straight up (y grows
  // downwards).
  if (length > 0.0 && std::isfinite(length)) {
    dx /= length;
    dy /= length;
  } else {
    dx = 0.0;
    dy = -1.0;
  }
  // For count 4, index 1 and a draw of 0.5 the slice is 0.375, which a spread of 180 puts 45
  // degrees before the fan's middle. The max keeps a count of 0 from dividing by zero.
  const double slice = (static_cast<double>(index) + host_->Random()) / std::max(count_, 1);
  const double angle =
      (static_cast<double>(angle_) + static_cast<double>(spread_) * (2.0 * slice - 1.0)) * kRadiansPerDegree;
  const double c = PortableCos(angle);
  const double s = PortableSin(angle);
  double speed = speed_;
  if (sphere_) {
    // A draw of 0.8 gives z = 0.6 and so 0.8 of the speed.
    const double z = 2.0 * host_->Random() - 1.0;
    speed *= std::sqrt(std::max(0.0, 1.0 - z * z));
  }
  speed *= particle_rules::VariationFactor(host_, speedVariation_);
  BurstChild child;
  child.velocity =
      Point2(static_cast<float>((dx * c - dy * s) * speed), static_cast<float>((dx * s + dy * c) * speed * vertical_));
  // Added after the scaling, as it is already in frame units and must not take the aspect twice.
  child.velocity += parentVelocity * inherit_;
  child.lifetime =
      TruncateToInt32(particle_rules::VariationFactor(host_, lifetimeVariation_) * static_cast<float>(lifetime_));
  child.size = particle_rules::VariationFactor(host_, sizeVariation_) * size_;
  return child;
}

BurstChild BurstBirths::Flash(Point2 parentVelocity) const {
  BurstChild flash;
  flash.velocity = parentVelocity * inherit_;
  flash.size = flashSize_;
  flash.lifetime = flashLifetime_;
  flash.flash = true;
  return flash;
}

}  // namespace motes
