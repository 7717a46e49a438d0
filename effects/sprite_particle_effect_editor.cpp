/*
 * Builds one field table from the effect's type table and passes its pointer and size to the base
 * editor.
 */
#include "effects/sprite_particle_effect_editor.h"

#include <vector>

#include "effects/effect_editor_fields.h"
#include "effects/sprite_particle_effect.h"
#include "motes/keys.h"

namespace motes {
namespace {

const std::vector<FieldDescription>& Fields() {
  // Built on the first call and kept afterwards, so the data pointer outlives the constructor.
  static const std::vector<FieldDescription> fields = EditorFieldsFor(SpriteParticleEffect::TypeTable());
  return fields;
}

}  // namespace

SpriteParticleEffectEditor::SpriteParticleEffectEditor(void* context, SpriteParticleEffect* effect, int32_t flags)
    : TableEditor(context, effect, flags, kSpriteParticleEffectName, Fields().data(),
                  static_cast<int32_t>(Fields().size())) {}

}  // namespace motes
