#include "effects/effect_editor_fields.h"

#include "model/effect_base.h"
#include "model/keyframe_track.h"
#include "motes/keys.h"

namespace motes {
namespace {

FieldKind KindOf(Storage storage) {
  switch (storage) {
    case Storage::kFlag:
      return FieldKind::kFlagField;
    case Storage::kHalfPeriod:
    case Storage::kInteger:
    case Storage::kBounded:
      return FieldKind::kIntegerField;
    case Storage::kByte:
      return FieldKind::kByteField;
    case Storage::kText:
      return FieldKind::kTextField;
    default:
      return FieldKind::kFloatField;
  }
}

}  // namespace

std::vector<FieldDescription> EditorFieldsFor(const EffectTypeTable& table) {
  std::vector<FieldDescription> fields = {
      {kLifetime, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultLifetime)},
      {kLifetimeVariation, FieldKind::kFloatField, EffectBase::kDefaultLifetimeVariation},
      {kLimit, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultLimit)},
      {kParticleTag, FieldKind::kIntegerField, 0.0f},
      {kParticlesPerEmission, FieldKind::kIntegerField,
       static_cast<float>(EffectBase::kDefaultParticlesPerEmission)},
      {kFramesBetweenEmissions, FieldKind::kIntegerField,
       static_cast<float>(EffectBase::kDefaultFramesBetweenEmissions)},
      {kPreroll, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultPreroll)},
  };
  for (const BaseDefaultRow& row : table.baseDefaults) {
    for (FieldDescription& field : fields) {
      if (IsKey(field.key, row.key)) field.defaultValue = row.value;
    }
  }
  for (const auto rows : {table.properties, table.bursts}) {
    for (const PropertyRow& row : rows) fields.push_back({row.key, KindOf(row.storage), row.defaultValue});
  }
  // Track rows carry the float count of one key record.
  for (const ColorTrackId id : table.colorTracks) {
    fields.push_back({ColorTrackKey(id), FieldKind::kTrackField, static_cast<float>(ColorTrack::kFieldCount)});
  }
  for (const TrackId id : table.trackMembers) {
    fields.push_back({TrackKey(id), FieldKind::kTrackField, static_cast<float>(ScalarTrack::kFieldCount)});
  }
  return fields;
}

}  // namespace motes
