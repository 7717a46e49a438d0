/*
 * Turns track ids into key strings by using the id as an array index, so each array must list its
 * keys in the order of its enum. An id out of range, Count included, gives an empty string rather
 * than a null pointer.
 */
#include "effects/effect_tables.h"

#include "motes/keys.h"

namespace motes {

const char* TrackKey(TrackId id) {
  // The fixed size rejects surplus keys at compile time, but a forgotten one would leave a null
  // last entry.
  static constexpr const char* kKeys[kTrackIdCount] = {
      kSizeOverLife,
      kVelocityOverLife,
      kGravityOverLife,
      kSpinOverLife,
      kAngleOverLife,
      kSwayOverLife,
      kSwayHalfPeriodOverLife,
      kSizeTrack,
      kSizeVariationTrack,
      kSpeedVariationTrack,
      kSwayHalfPeriodVariationTrack,
      kRateTrack,
      kLifetimeTrack,
      kLifetimeVariationTrack,
      kLimitTrack,
      kWidthOverTrail,
      kTurbulenceTrack,
      kWindXTrack,
      kWindYTrack,
      kBurstSizeOverLife,
      kBurstVelocityOverLife,
  };
  const auto index = static_cast<std::size_t>(id);
  return index < static_cast<std::size_t>(kTrackIdCount) ? kKeys[index] : "";
}

const char* ColorTrackKey(ColorTrackId id) {
  static constexpr const char* kKeys[kColorTrackIdCount] = {
      kColorOverLife,
      kColorOverTrail,
      kColorOverStreak,
      kBurstColorOverLife,
  };
  const auto index = static_cast<std::size_t>(id);
  return index < static_cast<std::size_t>(kColorTrackIdCount) ? kKeys[index] : "";
}

}  // namespace motes
