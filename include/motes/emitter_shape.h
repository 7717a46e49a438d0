// The object interface of an emitter shape: where particle i is born and in
// which direction it starts, plus life cycle, update, properties, commands,
// persistence and cloning.
#pragma once

#include <cstdint>

#include "motes/dom.h"
#include "motes/file_exchange.h"
#include "motes/interface_destructor.h"
#include "motes/wide_char.h"

namespace motes {

class EditableObject;
class EditorCompanion;

class EmitterShape {
 public:
  // The first six slots stand in this order.
  virtual bool SetProperty(const char* key, const float* value) = 0;
  virtual int32_t DoCommand(const char* key, void* argument) = 0;
  virtual void GetBirthPosition(int32_t index, float* x, float* y) = 0;
  virtual void GetBirthDirection(int32_t index, float* dx, float* dy) = 0;
  virtual const WideChar* GetTypeName() const = 0;
  // The deleting destructor.
  MOTES_INTERFACE_DESTRUCTOR(EmitterShape)

  // Deletes the object inside the module.
  virtual void Destroy() = 0;
  virtual bool GetProperty(const char* key, float* value) = 0;
  virtual int32_t Save(DomElement* node) = 0;
  virtual int32_t Load(DomElement* node) = 0;
  // A new object of the same type, or null.
  virtual EmitterShape* Clone() const = 0;
  virtual EditorCompanion* CreateEditor(void* context) = 0;
  virtual int32_t Update(int32_t frame) = 0;
  virtual void RecomputeTangents() = 0;

  // File management: counting (list null) and filling passes; count is the
  // next free entry.
  virtual void ListFiles(FileEntry* list, int32_t* count) = 0;
  virtual void ListFullPaths(FileEntry* list, int32_t* count) = 0;
  virtual void ReplaceFiles(const FileNamePair* pairs, int32_t count) = 0;
  virtual bool WriteFileReferences(DomElement* node) = 0;

  // The editing interface of the same object.
  virtual EditableObject* GetEditable() = 0;
};

}  // namespace motes
