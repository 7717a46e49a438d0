// An emitter shape as the factories build it: the shape type `Shape` with
// every operation the host can call (EmitterShape and EditableObject) run
// through Guarded, so that nothing the shape throws leaves the module.
#pragma once

#include <cstdint>
#include <type_traits>

#include "model/guarded_editable.h"
#include "motes/dom.h"
#include "motes/editable_object.h"
#include "motes/emitter_shape.h"
#include "motes/file_exchange.h"

namespace motes {

class EditorCompanion;

template <class Shape>
class GuardedShape final : public GuardedEditable<Shape> {
  using Base = GuardedEditable<Shape>;

 public:
  using Base::Base;

  void GetBirthPosition(int32_t index, float* x, float* y) override {
    Guarded([&] { Shape::GetBirthPosition(index, x, y); });
  }
  void GetBirthDirection(int32_t index, float* dx, float* dy) override {
    Guarded([&] { Shape::GetBirthDirection(index, dx, dy); });
  }
  const WideChar* GetTypeName() const override {
    static const WideChar kEmpty[1] = {0};
    return Guarded(static_cast<const WideChar*>(kEmpty), [&] { return Shape::GetTypeName(); });
  }
  void Destroy() override {
    Guarded([&] { Shape::Destroy(); });
  }
  // Documents: 0 when the shape ran out of memory part way.
  int32_t Save(DomElement* node) override {
    return Guarded(int32_t{0}, [&] { return Shape::Save(node); });
  }
  int32_t Load(DomElement* node) override {
    return Guarded(int32_t{0}, [&] { return Shape::Load(node); });
  }
  EmitterShape* Clone() const override {
    return Guarded(static_cast<EmitterShape*>(nullptr), [&] { return Shape::Clone(); });
  }
  EditorCompanion* CreateEditor(void* context) override {
    return Guarded(static_cast<EditorCompanion*>(nullptr), [&] { return Shape::CreateEditor(context); });
  }
  int32_t Update(int32_t frame) override {
    return Guarded(int32_t{0}, [&] { return Shape::Update(frame); });
  }
  void RecomputeTangents() override {
    Guarded([&] { Shape::RecomputeTangents(); });
  }

  void ListFiles(FileEntry* list, int32_t* count) override {
    Guarded([&] { Shape::ListFiles(list, count); });
  }
  void ListFullPaths(FileEntry* list, int32_t* count) override {
    Guarded([&] { Shape::ListFullPaths(list, count); });
  }
  void ReplaceFiles(const FileNamePair* pairs, int32_t count) override {
    Guarded([&] { Shape::ReplaceFiles(pairs, count); });
  }
  bool WriteFileReferences(DomElement* node) override {
    return Guarded(false, [&] { return Shape::WriteFileReferences(node); });
  }
  EditableObject* GetEditable() override {
    return Guarded(static_cast<EditableObject*>(nullptr), [&] { return Shape::GetEditable(); });
  }
};

// As for effects (model/guarded_effect.h): over a shape type that implements
// no slot, GuardedShape can be made only when it overrides every slot of
// EmitterShape and EditableObject; a slot appended without its line here
// stops the build, and the compiler names it.
static_assert(!std::is_abstract_v<GuardedShape<guard_check::BareObject<EmitterShape>>>,
              "a slot of EmitterShape or EditableObject has no override in GuardedShape or GuardedEditable");
static_assert(sizeof(GuardedShape<guard_check::BareObject<EmitterShape>>(nullptr, nullptr)) > 0);

}  // namespace motes
