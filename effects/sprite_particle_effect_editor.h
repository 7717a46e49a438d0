// The editor companion of SpriteParticleEffect: its editable properties and tracks.
#pragma once

#include "effects/effect_table_editor.h"

namespace motes {

class SpriteParticleEffect;

class SpriteParticleEffectEditor final : public EffectTableEditor<SpriteParticleEffect> {
 public:
  using EffectTableEditor::EffectTableEditor;
};

}  // namespace motes
