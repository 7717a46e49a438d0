// The Microsoft-ABI host's XML document: the module's DOM interface over a
// small tree of its own. Each slot counts its calls and checks its
// arguments; references are counted so that every one the module obtains
// must come back exactly once.
#pragma once

#include <cstdint>

#include "motes/dom.h"
#include "tests/windows/msvc_host/checker.h"

class HostDocument;

class HostElement final : public motes::DomElement {
 public:
  HostElement(HostDocument* document, const char* name);

  void AddRef() override;
  void Release() override;
  motes::DomElement* AppendChild(const char* name) override;
  motes::DomElement* FindChild(const char* name) override;
  motes::DomElementList* FindChildren(const char* name) override;
  void SetAttribute(const char* name, const wchar_t* value) override;
  int32_t GetAttribute(const char* name, wchar_t* buffer, int32_t size) override;

  int32_t ChildCount() const;
  int32_t AttributeCount() const { return attributeCount_; }

 private:
  friend class HostDocument;
  friend class HostElementList;
  static constexpr int32_t kNameSize = 48;
  static constexpr int32_t kValueSize = 300;
  static constexpr int32_t kMaxAttributes = 40;
  struct Attribute {
    char name[kNameSize];
    wchar_t value[kValueSize];
  };

  HostDocument* document_;
  char name_[kNameSize] = {};
  HostElement* firstChild_ = nullptr;
  HostElement* lastChild_ = nullptr;
  HostElement* next_ = nullptr;
  HostElement* nextInDocument_ = nullptr;
  Attribute* attributes_ = nullptr;
  int32_t attributeCount_ = 0;
  int32_t references_ = 0;
};

class HostElementList final : public motes::DomElementList {
 public:
  HostElementList(HostDocument* document, HostElement* parent, const char* name);

  void AddRef() override;
  void Release() override;
  void GetLength(int32_t* length) override;
  void NextNode(motes::DomElement** next) override;

 private:
  friend class HostDocument;
  friend class HostElement;
  HostDocument* document_;
  HostElement* parent_;
  char name_[HostElement::kNameSize] = {};
  HostElement* cursor_;
  HostElementList* nextInDocument_ = nullptr;
  int32_t references_ = 1;
};

class HostDocument {
 public:
  enum Slot : int32_t {
    kElementAddRef,
    kElementRelease,
    kAppendChild,
    kFindChild,
    kFindChildren,
    kSetAttribute,
    kGetAttribute,
    kListAddRef,
    kListRelease,
    kGetLength,
    kNextNode,
    kSlotCount
  };
  static const char* SlotName(int32_t slot);

  explicit HostDocument(Checker* checker);
  ~HostDocument();
  HostElement* Root() { return root_; }
  // References handed out and not given back (the root's own excluded).
  int32_t Outstanding() const;
  // Calls of each slot over every document of the run.
  static int32_t Calls(int32_t slot) { return calls_[slot]; }

 private:
  friend class HostElement;
  friend class HostElementList;
  static void Count(Slot slot) { ++calls_[slot]; }
  bool PlausibleKey(const char* key);
  HostElement* NewElement(const char* name);

  Checker* checker_;
  HostElement* root_;
  HostElement* elements_ = nullptr;
  HostElementList* lists_ = nullptr;
  static int32_t calls_[kSlotCount];
};
