// The host's XML document object model as the objects see it: reference-
// counted elements and element lists. Whoever obtains an element or a list
// calls Release on it. Attribute names are ASCII keys; values are UTF-16.
#pragma once

#include <cstdint>

#include "motes/interface_destructor.h"
#include "motes/wide_char.h"

namespace motes {

class DomElementList;

class DomElement {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;

  // A new child element named `name`, appended after the existing children.
  virtual DomElement* AppendChild(const char* name) = 0;
  // The first child element named `name`, or null.
  virtual DomElement* FindChild(const char* name) = 0;
  // All child elements named `name`, in document order (possibly none).
  virtual DomElementList* FindChildren(const char* name) = 0;

  // Replaces or adds an attribute.
  virtual void SetAttribute(const char* name, const WideChar* value) = 0;
  // Length of the attribute's value in UTF-16 units, or -1 when there is no
  // such attribute. Copies at most size - 1 units and a terminator into
  // `buffer` (when it is not null and size >= 1).
  virtual int32_t GetAttribute(const char* name, WideChar* buffer, int32_t size) = 0;

  // The deleting destructor, last. Nothing deletes an element through this
  // interface: Release ends it.
  MOTES_INTERFACE_DESTRUCTOR(DomElement)
};

class DomElementList {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual void GetLength(int32_t* length) = 0;
  // The next element (a new reference), or null after the last.
  virtual void NextNode(DomElement** next) = 0;

  // The deleting destructor, last; Release ends a list.
  MOTES_INTERFACE_DESTRUCTOR(DomElementList)
};

// Holds one reference and releases it at the end of its scope.
template <class T>
class DomRef {
 public:
  DomRef() = default;
  explicit DomRef(T* p) : p_(p) {}
  DomRef(const DomRef&) = delete;
  DomRef& operator=(const DomRef&) = delete;
  DomRef(DomRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  DomRef& operator=(DomRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~DomRef() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace motes
