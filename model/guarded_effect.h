// An effect as the factories and clones build it: the effect type `Effect`
// with every operation the host can call (EffectObject and EditableObject)
// run through Guarded, so that nothing the effect throws leaves the module.
// The type's own code calls its own and its bases' handlers directly.
#pragma once

#include <cstdint>
#include <type_traits>

#include "model/guarded_editable.h"
#include "motes/dom.h"
#include "motes/editable_object.h"
#include "motes/effect_object.h"
#include "motes/file_exchange.h"

namespace motes {

class EditorCompanion;
class EmitterShape;

template <class Effect>
class GuardedEffect final : public GuardedEditable<Effect> {
  using Base = GuardedEditable<Effect>;

 public:
  using Base::Base;

  int32_t Update(int32_t frame) override {
    return Guarded(int32_t{0}, [&] { return Effect::Update(frame); });
  }
  const WideChar* GetTypeName() const override {
    static const WideChar kEmpty[1] = {0};
    return Guarded(static_cast<const WideChar*>(kEmpty), [&] { return Effect::GetTypeName(); });
  }
  void Destroy() override {
    Guarded([&] { Effect::Destroy(); });
  }
  // Documents: 0 when the effect ran out of memory part way, so that the
  // host learns the document is incomplete.
  int32_t Save(DomElement* node) override {
    return Guarded(int32_t{0}, [&] { return Effect::Save(node); });
  }
  int32_t Load(DomElement* node) override {
    return Guarded(int32_t{0}, [&] { return Effect::Load(node); });
  }
  EffectObject* Clone() const override {
    return Guarded(static_cast<EffectObject*>(nullptr), [&] { return Effect::Clone(); });
  }
  EditorCompanion* CreateEditor(void* context) override {
    return Guarded(static_cast<EditorCompanion*>(nullptr), [&] { return Effect::CreateEditor(context); });
  }

  void SetShape(EmitterShape* shape) override {
    Guarded([&] { Effect::SetShape(shape); });
  }
  EmitterShape* GetShape() const override {
    return Guarded(static_cast<EmitterShape*>(nullptr), [&] { return Effect::GetShape(); });
  }

  int32_t AddImage(const WideChar* path, const WideChar* secondPath) override {
    return Guarded(int32_t{0}, [&] { return Effect::AddImage(path, secondPath); });
  }
  int32_t AddImageNarrow(const char* path, const char* secondPath) override {
    return Guarded(int32_t{0}, [&] { return Effect::AddImageNarrow(path, secondPath); });
  }
  int32_t AddResourceImage(const char* name, int32_t id) override {
    return Guarded(int32_t{0}, [&] { return Effect::AddResourceImage(name, id); });
  }
  int32_t RemoveImage(int32_t index) override {
    return Guarded(int32_t{0}, [&] { return Effect::RemoveImage(index); });
  }

  void ListFiles(FileEntry* list, int32_t* count) override {
    Guarded([&] { Effect::ListFiles(list, count); });
  }
  void ListFullPaths(FileEntry* list, int32_t* count) override {
    Guarded([&] { Effect::ListFullPaths(list, count); });
  }
  void ReplaceFiles(const FileNamePair* pairs, int32_t count) override {
    Guarded([&] { Effect::ReplaceFiles(pairs, count); });
  }
  bool WriteFileReferences(DomElement* node) override {
    return Guarded(false, [&] { return Effect::WriteFileReferences(node); });
  }

  void Rewind(int32_t firstFrame) override {
    Guarded([&] { Effect::Rewind(firstFrame); });
  }
  int32_t Simulate(int32_t frame) override {
    return Guarded(int32_t{0}, [&] { return Effect::Simulate(frame); });
  }
  int32_t GetLiveCount() const override {
    return Guarded(int32_t{0}, [&] { return Effect::GetLiveCount(); });
  }
  EditableObject* GetEditable() override {
    return Guarded(static_cast<EditableObject*>(nullptr), [&] { return Effect::GetEditable(); });
  }
  // When the answer cannot be had, "reads": a seek then draws, which costs
  // time but never changes a frame.
  bool ReadsFrameAt(int32_t frame) const override {
    return Guarded(true, [&] { return Effect::ReadsFrameAt(frame); });
  }
  // 0: the host warns of no cut frame it cannot know about.
  int32_t GetSkippedSprites() const override {
    return Guarded(int32_t{0}, [&] { return Effect::GetSkippedSprites(); });
  }
  // 0: no snapshot written; nothing restored.
  int32_t SaveState(void* buffer, int32_t capacity) override {
    return Guarded(int32_t{0}, [&] { return Effect::SaveState(buffer, capacity); });
  }
  int32_t RestoreState(const void* buffer, int32_t size) override {
    return Guarded(int32_t{0}, [&] { return Effect::RestoreState(buffer, size); });
  }
  int32_t GetPrerollFramesRun() const override {
    return Guarded(int32_t{0}, [&] { return Effect::GetPrerollFramesRun(); });
  }
  int32_t GetRefusedBirths() const override {
    return Guarded(int32_t{0}, [&] { return Effect::GetRefusedBirths(); });
  }
};

// Every slot of both faces has its override above. Over an effect type that
// implements no slot at all, GuardedEffect is a class that can be made only
// when it overrides each one, so a slot appended to EffectObject or
// EditableObject without its line here stops the build of every file that
// includes this header, and the compiler names the slot.
static_assert(!std::is_abstract_v<GuardedEffect<guard_check::BareObject<EffectObject>>>,
              "a slot of EffectObject or EditableObject has no override in GuardedEffect or GuardedEditable");
// Unevaluated: nothing is made, but an abstract class here makes the
// compiler list the slots without an override.
static_assert(sizeof(GuardedEffect<guard_check::BareObject<EffectObject>>(nullptr, nullptr)) > 0);

}  // namespace motes
