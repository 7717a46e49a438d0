// The editing interface of an object, with every operation run through
// Guarded (model/boundary_guard.h): the first layer of the classes the
// factories build (GuardedEffect, GuardedShape). Property and command
// operations are shared with the object interfaces, so one override here
// guards both faces of the object.
#pragma once

#include <cstdint>

#include "model/boundary_guard.h"
#include "motes/editable_object.h"
#include "motes/interface_destructor.h"
#include "platform/platform.h"

namespace motes {

template <class Object>
class GuardedEditable : public Object {
 public:
  using Object::Object;
  // A clone: a copy of the unguarded part.
  explicit GuardedEditable(const Object& source) : Object(source) {}

  bool SetProperty(const char* key, const float* value) override {
    return Guarded(false, [&] { return Object::SetProperty(key, value); });
  }
  bool GetProperty(const char* key, float* value) override {
    return Guarded(false, [&] { return Object::GetProperty(key, value); });
  }
  int32_t DoCommand(const char* key, void* argument) override {
    return Guarded(int32_t{0}, [&] { return Object::DoCommand(key, argument); });
  }

  int32_t InsertKey(const char* trackKey, float time, const float* value) override {
    return Guarded(int32_t{0}, [&] { return Object::InsertKey(trackKey, time, value); });
  }
  int32_t RemoveKeyAt(const char* trackKey, int32_t index) override {
    return Guarded(int32_t{0}, [&] { return Object::RemoveKeyAt(trackKey, index); });
  }
  int32_t GetKeyAtTime(const char* trackKey, float time, float* output) override {
    return Guarded(int32_t{0}, [&] { return Object::GetKeyAtTime(trackKey, time, output); });
  }
  int32_t ClearKeys(const char* trackKey) override {
    return Guarded(int32_t{0}, [&] { return Object::ClearKeys(trackKey); });
  }
  int32_t GetKeyCount(const char* trackKey) override {
    return Guarded(int32_t{0}, [&] { return Object::GetKeyCount(trackKey); });
  }
  int32_t GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) override {
    return Guarded(int32_t{0}, [&] { return Object::GetKeyByIndex(trackKey, index, time, output); });
  }
  int32_t EvaluatePositionTrack(float time, float* x, float* y) override {
    return Guarded(int32_t{0}, [&] { return Object::EvaluatePositionTrack(time, x, y); });
  }
  int32_t GetImageCount() override {
    return Guarded(int32_t{0}, [&] { return Object::GetImageCount(); });
  }
  const WideChar* GetImagePath(int32_t index) override {
    static const WideChar kEmpty[1] = {0};
    return Guarded(static_cast<const WideChar*>(kEmpty), [&] { return Object::GetImagePath(index); });
  }
};

// An object of one face and the editing interface that implements no slot
// at all. GuardedEffect and GuardedShape over it can be made only when they
// override every slot of both faces (the static_asserts after each).
namespace guard_check {

template <class Face>
class BareObject : public Face, public EditableObject {
 public:
  BareObject(void*, void*) {}
  virtual ~BareObject() = default;
  // The handlers both faces share, declared once as the types do.
  bool SetProperty(const char* key, const float* value) override = 0;
  bool GetProperty(const char* key, float* value) override = 0;
  int32_t DoCommand(const char* key, void* argument) override = 0;
  MOTES_DELETING_DESTRUCTOR(BareObject)
};

}  // namespace guard_check

}  // namespace motes
