// The module's editor companion: a fixed table of field descriptions and
// one of key facts, one small derived class per type (shapes/shape_editor.h,
// the effects' editors).
#pragma once

#include <cstdint>

#include "motes/editor_companion.h"

namespace motes {

class TableEditor : public EditorCompanion {
 public:
  TableEditor(void* context, void* object, int32_t flags, const char* typeName, const FieldDescription* fields,
              int32_t count, const KeyFacts* facts, int32_t factCount)
      : context_(context),
        object_(object),
        flags_(flags),
        typeName_(typeName),
        fields_(fields),
        count_(count),
        facts_(facts),
        factCount_(factCount) {}
  int32_t GetFieldCount() const override { return count_; }
  const FieldDescription* GetField(int32_t index) const override {
    return index >= 0 && index < count_ ? &fields_[index] : nullptr;
  }
  const char* GetTypeName() const override { return typeName_; }
  const KeyFacts* GetKeyFacts(int32_t index) const override {
    return index >= 0 && index < factCount_ ? &facts_[index] : nullptr;
  }
  void Destroy() override { delete this; }
  MOTES_DELETING_DESTRUCTOR(TableEditor)
  void* GetContext() const { return context_; }
  // For a companion that fills its facts after the base is made.
  void SetFactCount(int32_t count) { factCount_ = count; }
  void* GetObject() const { return object_; }
  int32_t GetFlags() const { return flags_; }

 protected:
  // Virtual here whatever the interface declares, so that a companion of
  // any type is ended whole.
  virtual ~TableEditor() = default;

 private:
  void* context_;
  void* object_;
  int32_t flags_;
  const char* typeName_;
  const FieldDescription* fields_;
  int32_t count_;
  const KeyFacts* facts_;
  int32_t factCount_;
};

}  // namespace motes
