/*
 * Flattens one EffectTypeTable into two vectors, the editor's fields and the facts about its keys,
 * by appending rows in a fixed order. Both walks begin with the shared base keys and go on to the
 * type's own rows, and both take a property's field kind from KindOf, so a key has the same kind
 * in either list. No state is kept between calls.
 */
#include "effects/effect_editor_fields.h"

#include "effects/burst_rows.h"
#include "effects/effect_rows.h"
#include "model/keyframe_track.h"
#include "motes/keys.h"

namespace motes {
namespace {

// The default covers kPaired, kPerFrame and kFloat. A Storage value added later also becomes a
// float field until it gets a case here.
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
  std::vector<FieldDescription> fields;
  for (const effect_rows::BaseRow& base : effect_rows::kBaseRows) {
    float shown = base.defaultValue;
    for (const BaseDefaultRow& row : table.baseDefaults) {
      // The type's default replaces the base's for display. If a key is repeated in baseDefaults,
      // the last row wins.
      if (IsKey(base.key, row.key)) shown = row.value;
    }
    fields.push_back({base.key, base.kind, shown});
  }
  for (const auto rows : {table.properties, table.bursts}) {
    // An empty bursts span adds nothing, so types whose particles do not burst need no test here.
    for (const PropertyRow& row : rows) fields.push_back({row.key, KindOf(row.storage), row.defaultValue});
  }
  // Track rows carry the float count of one key record.
  for (const ColorTrackId id : table.colorTracks) {
    fields.push_back({ColorTrackKey(id), FieldKind::kTrackField, static_cast<float>(ColorTrack::kFieldCount)});
  }
  for (const TrackRow& row : table.trackMembers) {
    fields.push_back({TrackKey(row.id), FieldKind::kTrackField, static_cast<float>(ScalarTrack::kFieldCount)});
  }
  return fields;
}

std::vector<KeyFacts> KeyFactsFor(const EffectTypeTable& table) {
  std::vector<KeyFacts> facts;
  facts.push_back(effect_rows::kEffectBaseFacts);
  for (const effect_rows::BaseRow& base : effect_rows::kBaseRows) {
    facts.push_back(FactsOf(base.key, kEffectBase, base.kind, base.about));
  }
  facts.push_back(effect_rows::kEffectElementFacts);
  for (const PropertyRow& row : table.properties) {
    facts.push_back(FactsOf(row.key, kEffectElement, KindOf(row.storage), row.about));
  }
  if (table.drawsImages) {
    facts.insert(facts.end(), std::begin(effect_rows::kSpriteFacts), std::end(effect_rows::kSpriteFacts));
  }
  for (const ColorTrackId id : table.colorTracks) {
    facts.push_back(TrackFactsOf(ColorTrackKey(id), effect_rows::ColorTrackMeaningOf(id)));
  }
  for (const TrackRow& row : table.trackMembers) facts.push_back(TrackFactsOf(TrackKey(row.id), row.about));
  // The burst element is described only together with its rows, so a type without bursts does not
  // announce an element it lacks.
  if (!table.bursts.empty()) {
    facts.push_back(kBurstElementFacts);
    for (const PropertyRow& row : table.bursts) {
      facts.push_back(FactsOf(row.key, kBurstElement, KindOf(row.storage), row.about));
    }
  }
  // The attributes of the keys of the tracks it has.
  auto keys = [&](TrackKeyKind kind) {
    const std::span<const KeyFacts> part = TrackKeyFacts(kind);
    facts.insert(facts.end(), part.begin(), part.end());
  };
  keys(TrackKeyKind::kTime);
  if (!table.trackMembers.empty()) keys(TrackKeyKind::kScalar);
  if (!table.colorTracks.empty()) keys(TrackKeyKind::kColor);
  return facts;
}

}  // namespace motes
