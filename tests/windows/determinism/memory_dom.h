// A tiny in-memory document for the determinism driver: the module's DOM
// interface over a tree of elements with ordered attributes, written out as
// text in one fixed form so that two builds' documents compare as bytes.
// References are counted but do not own: the tree owns its elements, and
// the counts only check that the module gives back every reference it got.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "motes/dom.h"
#include "tests/windows/determinism/wide_text.h"

namespace motes_driver {

class MemoryElement;

class MemoryElementList final : public motes::DomElementList {
 public:
  explicit MemoryElementList(std::vector<MemoryElement*> elements) : elements_(std::move(elements)) {}
  virtual ~MemoryElementList() = default;
  MOTES_DELETING_DESTRUCTOR(MemoryElementList)

  void AddRef() override { ++references_; }
  void Release() override;
  void GetLength(int32_t* length) override;
  void NextNode(motes::DomElement** next) override;

  int32_t References() const { return references_; }
  int32_t BadReleases() const { return badReleases_; }

 private:
  std::vector<MemoryElement*> elements_;
  std::size_t next_ = 0;
  int32_t references_ = 1;
  int32_t badReleases_ = 0;
};

class MemoryElement final : public motes::DomElement {
 public:
  explicit MemoryElement(std::string name) : name_(std::move(name)) {}
  virtual ~MemoryElement() = default;
  MOTES_DELETING_DESTRUCTOR(MemoryElement)

  void AddRef() override { ++references_; }
  void Release() override;
  motes::DomElement* AppendChild(const char* name) override;
  motes::DomElement* FindChild(const char* name) override;
  motes::DomElementList* FindChildren(const char* name) override;
  void SetAttribute(const char* name, const WideChar* value) override;
  int32_t GetAttribute(const char* name, WideChar* buffer, int32_t size) override;

  // The element and everything under it in one fixed text form: one line
  // per element, attributes in the order they were first set, every
  // character outside printable ASCII as &#xHEX;.
  void Write(std::string* out, int32_t depth = 0) const;
  // Outstanding references handed to the module and lists not yet released,
  // and releases past zero, over the whole subtree.
  int32_t OutstandingReferences() const;
  int32_t BadReleases() const;

 private:
  std::string name_;
  std::vector<std::pair<std::string, WideText>> attributes_;
  std::vector<std::unique_ptr<MemoryElement>> children_;
  std::vector<std::unique_ptr<MemoryElementList>> lists_;
  // The tree's own hold on the element is not counted.
  int32_t references_ = 0;
  int32_t badReleases_ = 0;
};

}  // namespace motes_driver
