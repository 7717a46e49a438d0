// What every effect type of the tables shares, written once: its
// construction from its table (defaults set through the setter), the kind
// and the making of its particle records, its clone, its editor companion
// and a frame's update. A type derives from EffectType<Type, Record> and
// writes only what is its own: its table (Type::TypeTable()), its record,
// its drawing and any hooks of ParticleSystemEffect it needs.
#pragma once

#include <cstdint>
#include <new>

#include "effects/effect_table_editor.h"
#include "effects/particle_system_effect.h"
#include "model/record_kind_of.h"

namespace motes {

template <class Type, class Record, class Editor = EffectTableEditor<Type>>
class EffectType : public ParticleSystemEffect {
 public:
  // The defaults are set here, before the type's own members exist: they
  // go through the shared setter, which writes only ParticleSystemEffect's
  // state.
  EffectType(void* hostContext, void* owner) : ParticleSystemEffect(hostContext, owner, Type::TypeTable()) {
    ApplyDefaults();
  }

  // Over-time tracks, the edge map every edge period, then the base update;
  // a type with more to do in a frame overrides it and calls UpdateFrame.
  int32_t Update(int32_t frame) override { return UpdateFrame(frame); }
  EffectObject* Clone() const override { return CloneOf(static_cast<const Type&>(*this)); }
  EditorCompanion* CreateEditor(void* context) override {
    return new (std::nothrow) Editor(context, static_cast<Type*>(this), 0);
  }

 protected:
  EffectType(const EffectType& other) = default;
  const RecordKind& ParticleKind() const override { return RecordKindOf<Record>(); }
  ParticleBase* CreateParticle(void* slot) override { return new (slot) Record(static_cast<Type*>(this)); }
};

}  // namespace motes
