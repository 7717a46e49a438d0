// The field list an effect's editor companion shows, built from the type's
// tables: the base keys, every property row, the colour track and the
// scalar tracks in member order.
#pragma once

#include <vector>

#include "effects/effect_tables.h"
#include "motes/editor_companion.h"

namespace motes {

std::vector<FieldDescription> EditorFieldsFor(const EffectTypeTable& table);

}  // namespace motes
