// Helpers the shape tests share: owning pointers, property slots, documents
// and seeded birth runs.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "model/numeric.h"
#include "module/type_registry.h"
#include "motes/dom.h"
#include "motes/editable_object.h"
#include "motes/emitter_shape.h"
#include "tests/support/recording_host.h"

namespace motes::testing {

struct ShapeDeleter {
  void operator()(EmitterShape* shape) const {
    if (shape != nullptr) shape->Destroy();
  }
};
using ShapePtr = std::unique_ptr<EmitterShape, ShapeDeleter>;

template <class T>
struct TypedDeleter {
  void operator()(T* shape) const {
    if (shape != nullptr) shape->Destroy();
  }
};
template <class T>
using Owned = std::unique_ptr<T, TypedDeleter<T>>;

// A shape of the named type made by the registry's constructor, as the
// factory makes it.
inline ShapePtr MakeShape(RecordingHost& host, const char* typeName) {
  const RegisteredType* type = FindType(ShapeTypes(), typeName);
  if (type == nullptr || type->construct == nullptr) return nullptr;
  return ShapePtr(static_cast<EmitterShape*>(type->construct(static_cast<HostServices*>(&host), TestOwner())));
}

template <class T>
Owned<T> Make(RecordingHost& host) {
  return Owned<T>(new T(static_cast<HostServices*>(&host), TestOwner()));
}

// A host whose chosen services throw std::bad_alloc, as running out of
// memory inside the host would: the shapes the factories build answer the
// operation's failure value and stay whole.
class ThrowingHost : public RecordingHost {
 public:
  bool throwOnLoad = false;
  bool throwOnScaleFactor = false;
  bool throwOnModified = false;

  Bitmap* LoadImage(const char* name) override {
    if (throwOnLoad) throw std::bad_alloc();
    return RecordingHost::LoadImage(name);
  }
  float GetScaleFactor(int32_t index) override {
    if (throwOnScaleFactor) throw std::bad_alloc();
    return RecordingHost::GetScaleFactor(index);
  }
  void SetModified(int32_t modified) override {
    if (throwOnModified) throw std::bad_alloc();
    RecordingHost::SetModified(modified);
  }
};

inline float FloatSlot(float value) { return value; }
inline float BitsSlot(int32_t bits) {
  float slot;
  SetSlotBits(&slot, bits);
  return slot;
}

inline bool Set(EmitterShape& shape, const char* key, float value) { return shape.SetProperty(key, &value); }
inline bool SetBits(EmitterShape& shape, const char* key, int32_t bits) {
  const float slot = BitsSlot(bits);
  return shape.SetProperty(key, &slot);
}
inline float Get(EmitterShape& shape, const char* key) {
  float value = -12345.0f;
  EXPECT_TRUE(shape.GetProperty(key, &value)) << key;
  return value;
}
inline int32_t GetBits(EmitterShape& shape, const char* key) {
  float value = BitsSlot(-12345);
  EXPECT_TRUE(shape.GetProperty(key, &value)) << key;
  return SlotBits(&value);
}

// One document with an object element the shape saves into or loads from.
class ShapeDocument {
 public:
  ShapeDocument() { node_ = doc_.Document().append_child("object"); }
  pugi::xml_node Node() const { return node_; }
  void Save(EmitterShape& shape) {
    DomElement* element = host::WrapElement(node_);
    EXPECT_EQ(shape.Save(element), 1);
    element->Release();
  }
  void Load(EmitterShape& shape) {
    DomElement* element = host::WrapElement(node_);
    EXPECT_EQ(shape.Load(element), 1);
    element->Release();
  }
  bool WriteFileReferences(EmitterShape& shape) {
    DomElement* element = host::WrapElement(node_);
    const bool result = shape.WriteFileReferences(element);
    element->Release();
    return result;
  }
  // Replaces the object element with parsed XML (its root element).
  void Parse(const std::string& xml) {
    const host::ParseResult result = doc_.Parse(xml);
    ASSERT_TRUE(result.ok) << result.message;
    node_ = doc_.Document().document_element();
  }
  std::string Text() const { return doc_.ToString(); }

 private:
  host::XmlDocument doc_;
  pugi::xml_node node_;
};

// Births of a run: for each frame, Update and then `perFrame` births
// (position x, y, direction x, y per particle), all with the host's random
// source as it stands.
inline std::vector<float> BirthRun(EmitterShape& shape, int32_t frames, int32_t perFrame) {
  std::vector<float> out;
  int32_t index = 0;
  for (int32_t frame = 0; frame < frames; ++frame) {
    shape.Update(frame);
    for (int32_t k = 0; k < perFrame; ++k, ++index) {
      float x = 0, y = 0, dx = 0, dy = 0;
      shape.GetBirthPosition(index, &x, &y);
      shape.GetBirthDirection(index, &dx, &dy);
      out.insert(out.end(), {x, y, dx, dy});
    }
  }
  return out;
}

// A position-track key value record: x, y, tangents, aux pair.
inline std::vector<float> PointKeyValue(float x, float y, float tx = 0, float ty = 0, float ax = 0, float ay = 0) {
  return {x, y, tx, ty, ax, ay};
}

}  // namespace motes::testing
