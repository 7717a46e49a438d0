#include "effects/effect_editor_fields.h"

#include "model/effect_base.h"
#include "model/keys.h"

namespace motes {
namespace {

FieldKind KindOf(Storage storage) {
  switch (storage) {
    case Storage::kFlag:
      return FieldKind::kFlag;
    case Storage::kHalfPeriod:
    case Storage::kInteger:
      return FieldKind::kInteger;
    case Storage::kByte:
      return FieldKind::kByte;
    case Storage::kText:
      return FieldKind::kText;
    default:
      return FieldKind::kFloat;
  }
}

}  // namespace

std::vector<FieldDescription> EditorFieldsFor(const EffectTypeTable& table) {
  std::vector<FieldDescription> fields = {
      {kLifetime, FieldKind::kInteger, static_cast<float>(EffectBase::kDefaultLifetime)},
      {kLifetimeVariation, FieldKind::kFloat, EffectBase::kDefaultLifetimeVariation},
      {kLimit, FieldKind::kInteger, static_cast<float>(EffectBase::kDefaultLimit)},
      {kParticleTag, FieldKind::kInteger, 0.0f},
      {kParticlesPerEmission, FieldKind::kInteger,
       static_cast<float>(EffectBase::kDefaultParticlesPerEmission)},
      {kFramesBetweenEmissions, FieldKind::kInteger,
       static_cast<float>(EffectBase::kDefaultFramesBetweenEmissions)},
      {kPreroll, FieldKind::kInteger, static_cast<float>(EffectBase::kDefaultPreroll)},
  };
  for (const PropertyRow& row : table.properties) {
    fields.push_back({row.key, KindOf(row.storage), row.defaultValue});
  }
  // Track rows carry the float count of one key record.
  fields.push_back({kColorOverLife, FieldKind::kTrack, 4.0f});
  for (const TrackId id : table.trackMembers) fields.push_back({TrackKey(id), FieldKind::kTrack, 1.0f});
  return fields;
}

}  // namespace motes
