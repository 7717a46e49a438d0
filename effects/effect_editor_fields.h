// What an effect's editor companion hands the host, built from the type's
// tables: the fields (the base keys, every property row, the colour tracks
// and the scalar tracks in member order) and the facts of every key the
// type reads (its elements, their attributes, its tracks and the
// attributes of their keys).
#pragma once

#include <vector>

#include "effects/effect_tables.h"
#include "motes/editor_companion.h"

namespace motes {

std::vector<FieldDescription> EditorFieldsFor(const EffectTypeTable& table);
std::vector<KeyFacts> KeyFactsFor(const EffectTypeTable& table);

}  // namespace motes
