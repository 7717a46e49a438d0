// The editor companion of an effect type described by its tables: its
// fields (EditorFieldsFor) are built once per type. Each type gets a class
// of its own (EffectTableEditor<TrailEffect>, ...).
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_editor_fields.h"
#include "model/table_editor.h"

namespace motes {

template <class Effect>
class EffectTableEditor final : public TableEditor {
 public:
  EffectTableEditor(void* context, Effect* effect, int32_t flags)
      : TableEditor(context, effect, flags, Effect::TypeTable().typeName, Fields().data(),
                    static_cast<int32_t>(Fields().size())) {}

 private:
  static const std::vector<FieldDescription>& Fields() {
    static const std::vector<FieldDescription> fields = EditorFieldsFor(Effect::TypeTable());
    return fields;
  }
};

}  // namespace motes
