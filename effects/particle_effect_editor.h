// The editor companion of ParticleEffect: its editable properties and tracks.
#pragma once

#include <cstdint>

#include "model/table_editor.h"

namespace motes {

class ParticleEffect;

class ParticleEffectEditor : public TableEditor {
 public:
  ParticleEffectEditor(void* context, ParticleEffect* effect, int32_t flags);
};

}  // namespace motes
