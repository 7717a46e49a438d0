// The document as the sweep's objects see it: the reference host's DOM,
// with every call marked as host work (HostScope), so that the document's
// own allocations never fail.
#pragma once

#include <cstdint>

#include "motes/dom.h"
#include "tests/sweep/allocation_control.h"

namespace motes::sweep {

// The reference counting both wrappers share: each holds one reference to
// the host's object it wraps and gives it back with its own last one.
template <class Interface>
class ScopedReference : public Interface {
 public:
  void AddRef() override {
    HostScope scope;
    ++refs_;
  }
  void Release() override {
    HostScope scope;
    if (--refs_ == 0) {
      inner_->Release();
      delete this;
    }
  }

 protected:
  explicit ScopedReference(Interface* inner) : inner_(inner) {}
  ~ScopedReference() override = default;
  Interface* inner_;

 private:
  int32_t refs_ = 1;
};

class ScopedElementList;

class ScopedElement final : public ScopedReference<DomElement> {
 public:
  // Takes over the reference; null stays null.
  static DomElement* Wrap(DomElement* inner) {
    HostScope scope;
    return inner != nullptr ? new ScopedElement(inner) : nullptr;
  }
  DomElement* AppendChild(const char* name) override {
    HostScope scope;
    return Wrap(inner_->AppendChild(name));
  }
  DomElement* FindChild(const char* name) override {
    HostScope scope;
    return Wrap(inner_->FindChild(name));
  }
  DomElementList* FindChildren(const char* name) override;
  void SetAttribute(const char* name, const WideChar* value) override {
    HostScope scope;
    inner_->SetAttribute(name, value);
  }
  int32_t GetAttribute(const char* name, WideChar* buffer, int32_t size) override {
    HostScope scope;
    return inner_->GetAttribute(name, buffer, size);
  }

 private:
  explicit ScopedElement(DomElement* inner) : ScopedReference(inner) {}
};

class ScopedElementList final : public ScopedReference<DomElementList> {
 public:
  static DomElementList* Wrap(DomElementList* inner) {
    HostScope scope;
    return inner != nullptr ? new ScopedElementList(inner) : nullptr;
  }
  void GetLength(int32_t* length) override {
    HostScope scope;
    inner_->GetLength(length);
  }
  void NextNode(DomElement** next) override {
    HostScope scope;
    inner_->NextNode(next);
    if (next != nullptr) *next = ScopedElement::Wrap(*next);
  }

 private:
  explicit ScopedElementList(DomElementList* inner) : ScopedReference(inner) {}
};

inline DomElementList* ScopedElement::FindChildren(const char* name) {
  HostScope scope;
  return ScopedElementList::Wrap(inner_->FindChildren(name));
}

}  // namespace motes::sweep
