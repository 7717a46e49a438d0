/*
 * Keeps a tree of named elements with text attributes in memory behind the DOM interfaces, and
 * writes it out as indented XML. Parents own their children, and each element also owns the lists
 * its searches made. Reference counts don't free anything here: they only record what callers
 * hold, so that the totals over the tree can show references left over or released too often.
 */
#include "tests/windows/determinism/memory_dom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace motes_driver {

// A release at zero is counted and the count stays at zero, so a surplus release can't cancel out
// a reference leaked elsewhere.
void MemoryElementList::Release() {
  if (references_ == 0) {
    ++badReleases_;
    return;
  }
  --references_;
}

void MemoryElementList::GetLength(int32_t* length) {
  if (length != nullptr) *length = static_cast<int32_t>(elements_.size());
}

// Walks forward once, giving null at the end; next_ is never reset here, so a second pass needs a
// new list.
void MemoryElementList::NextNode(motes::DomElement** next) {
  if (next == nullptr) return;
  if (next_ >= elements_.size()) {
    *next = nullptr;
    return;
  }
  MemoryElement* element = elements_[next_++];
  // The caller receives a reference of its own and has to release it, separately from the list.
  element->AddRef();
  *next = element;
}

void MemoryElement::Release() {
  if (references_ == 0) {
    ++badReleases_;
    return;
  }
  --references_;
}

motes::DomElement* MemoryElement::AppendChild(const char* name) {
  if (name == nullptr) return nullptr;
  children_.push_back(std::make_unique<MemoryElement>(name));
  MemoryElement* child = children_.back().get();
  child->AddRef();
  return child;
}

motes::DomElement* MemoryElement::FindChild(const char* name) {
  if (name == nullptr) return nullptr;
  // The first child of that name wins; FindChildren gives all of them in order of insertion.
  for (const auto& child : children_) {
    if (child->name_ == name) {
      child->AddRef();
      return child.get();
    }
  }
  return nullptr;
}

motes::DomElementList* MemoryElement::FindChildren(const char* name) {
  std::vector<MemoryElement*> found;
  if (name != nullptr) {
    for (const auto& child : children_) {
      if (child->name_ == name) found.push_back(child.get());
    }
  }
  // An empty result is still a list and not null, and it stays in lists_ after its release so that
  // its counts can be read later.
  lists_.push_back(std::make_unique<MemoryElementList>(std::move(found)));
  return lists_.back().get();
}

void MemoryElement::SetAttribute(const char* name, const WideChar* value) {
  if (name == nullptr) return;
  WideText text;
  // A null value is stored as empty text.
  for (const WideChar* c = value; c != nullptr && *c != 0; ++c) text.push_back(*c);
  for (auto& attribute : attributes_) {
    if (attribute.first == name) {
      // Replacing in place keeps the attribute's position, and so the order in which Write emits
      // it.
      attribute.second = text;
      return;
    }
  }
  attributes_.emplace_back(name, text);
}

// Returns the full length even when the copy is cut short, or -1 if there is no such attribute. A
// value of 10 characters with size 4 copies 3 and a terminator and returns 10; a null buffer just
// asks for the length.
int32_t MemoryElement::GetAttribute(const char* name, WideChar* buffer, int32_t size) {
  if (name == nullptr) return -1;
  for (const auto& attribute : attributes_) {
    if (attribute.first != name) continue;
    const WideText& value = attribute.second;
    if (buffer != nullptr && size >= 1) {
      const std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, value.data(), n * sizeof(WideChar));
      buffer[n] = 0;
    }
    return static_cast<int32_t>(value.size());
  }
  return -1;
}

void MemoryElement::Write(std::string* out, int32_t depth) const {
  out->append(static_cast<std::size_t>(depth) * 2, ' ');
  out->append("<" + name_);
  for (const auto& [key, value] : attributes_) {
    out->append(" " + key + "=\"");
    for (WideChar c : value) {
      // Anything outside printable ASCII, and the characters that would break the markup, becomes
      // a hex reference: a line feed is written as &#xA; and a quote as &#x22;.
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '&' && c != '<') {
        out->push_back(static_cast<char>(c));
      } else {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "&#x%X;", static_cast<unsigned>(c));
        out->append(escaped);
      }
    }
    out->push_back('"');
  }
  out->append(children_.empty() ? "/>\n" : ">\n");
  for (const auto& child : children_) child->Write(out, depth + 1);
  if (!children_.empty()) {
    out->append(static_cast<std::size_t>(depth) * 2, ' ');
    out->append("</" + name_ + ">\n");
  }
}

// Sums this element, its lists and its whole subtree, so a call on the root covers the tree.
int32_t MemoryElement::OutstandingReferences() const {
  int32_t count = references_;
  for (const auto& list : lists_) count += list->References();
  for (const auto& child : children_) count += child->OutstandingReferences();
  return count;
}

int32_t MemoryElement::BadReleases() const {
  int32_t count = badReleases_;
  for (const auto& list : lists_) count += list->BadReleases();
  for (const auto& child : children_) count += child->BadReleases();
  return count;
}

}  // namespace motes_driver
