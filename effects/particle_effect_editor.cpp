/*
 * Builds the editor's field list from the effect's own type table and passes it to the shared
 * table editor.
 */
#include "effects/particle_effect_editor.h"

#include <vector>

#include "effects/effect_editor_fields.h"
#include "effects/particle_effect.h"
#include "motes/keys.h"

namespace motes {
namespace {

const std::vector<FieldDescription>& Fields() {
  // Static because the editor receives a raw pointer into this vector; it is filled once.
  static const std::vector<FieldDescription> fields = EditorFieldsFor(ParticleEffect::TypeTable());
  return fields;
}

}  // namespace

ParticleEffectEditor::ParticleEffectEditor(void* context, ParticleEffect* effect, int32_t flags)
    : TableEditor(context, effect, flags, kParticleEffectName, Fields().data(),
                  static_cast<int32_t>(Fields().size())) {}

}  // namespace motes
