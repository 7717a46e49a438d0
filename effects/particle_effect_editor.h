// The editor companion of ParticleEffect: its editable properties and tracks.
#pragma once

#include "effects/effect_table_editor.h"

namespace motes {

class ParticleEffect;

class ParticleEffectEditor final : public EffectTableEditor<ParticleEffect> {
 public:
  using EffectTableEditor::EffectTableEditor;
};

}  // namespace motes
