// The editor companion of an effect type described by its tables: its
// fields and its key facts (EditorFieldsFor, KeyFactsFor) are built once
// per type. Each type gets a class of its own (EffectTableEditor<TrailEffect>,
// ParticleEffectEditor, ...).
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_editor_fields.h"
#include "model/table_editor.h"

namespace motes {

template <class Effect>
class EffectTableEditor : public TableEditor {
 public:
  EffectTableEditor(void* context, Effect* effect, int32_t flags)
      : TableEditor(context, effect, flags, Effect::TypeTable().typeName, Fields().data(),
                    static_cast<int32_t>(Fields().size()), Facts().data(), static_cast<int32_t>(Facts().size())) {}

 private:
  static const std::vector<FieldDescription>& Fields() {
    static const std::vector<FieldDescription> fields = EditorFieldsFor(Effect::TypeTable());
    return fields;
  }
  static const std::vector<KeyFacts>& Facts() {
    static const std::vector<KeyFacts> facts = KeyFactsFor(Effect::TypeTable());
    return facts;
  }
};

}  // namespace motes
