// The editor companion of SpriteParticleEffect: its editable properties and tracks.
#pragma once

#include <cstdint>

#include "model/table_editor.h"

namespace motes {

class SpriteParticleEffect;

class SpriteParticleEffectEditor : public TableEditor {
 public:
  SpriteParticleEffectEditor(void* context, SpriteParticleEffect* effect, int32_t flags);
};

}  // namespace motes
