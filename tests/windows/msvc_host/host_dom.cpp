/*
 * Keeps a small element tree in memory and serves it to the module through the DOM interface,
 * counting each call by slot and reporting bad arguments to the Checker. References are plain
 * counters: AppendChild, FindChild, FindChildren and NextNode hand one out, Release takes one
 * back, and neither Release frees anything. Children and lists therefore stay readable until the
 * document's destructor deletes them. A test saves or loads through the root, then expects
 * Outstanding to be zero.
 */
#include "tests/windows/msvc_host/host_dom.h"

#include <cstring>

namespace {

// The names stand in the order of HostDocument::Slot, which indexes this table. The assertion
// below compares the counts, not the order.
const char* const kSlotNames[] = {"DomElement::AddRef",        "DomElement::Release",      "DomElement::AppendChild",
                                  "DomElement::FindChild",     "DomElement::FindChildren", "DomElement::SetAttribute",
                                  "DomElement::GetAttribute",  "DomElementList::AddRef",   "DomElementList::Release",
                                  "DomElementList::GetLength", "DomElementList::NextNode"};
static_assert(sizeof kSlotNames / sizeof kSlotNames[0] == HostDocument::kSlotCount);

// Cuts the text at size - 1 characters and always ends it with a zero; a null source gives an
// empty name.
void CopyName(char* target, const char* source, int32_t size) {
  int32_t i = 0;
  for (; source != nullptr && source[i] != 0 && i < size - 1; ++i) target[i] = source[i];
  target[i] = 0;
}

}  // namespace

int32_t HostDocument::calls_[HostDocument::kSlotCount];

const char* HostDocument::SlotName(int32_t slot) { return kSlotNames[slot]; }

HostDocument::HostDocument(Checker* checker) : checker_(checker), root_(NewElement("object")) {}

HostDocument::~HostDocument() {
  for (HostElement* e = elements_; e != nullptr;) {
    // The link is read before the element that holds it is deleted.
    HostElement* next = e->nextInDocument_;
    delete[] e->attributes_;
    delete e;
    e = next;
  }
  for (HostElementList* l = lists_; l != nullptr;) {
    HostElementList* next = l->nextInDocument_;
    delete l;
    l = next;
  }
}

HostElement* HostDocument::NewElement(const char* name) {
  auto* element = new HostElement(this, name);
  element->nextInDocument_ = elements_;
  elements_ = element;
  return element;
}

// The terminating zero must come within kNameSize characters, so the longest accepted key has 47.
// CopyName then stores it whole, and a later strcmp with the same key matches.
bool HostDocument::PlausibleKey(const char* key) {
  // Keys are short identifiers: letters and digits.
  if (key == nullptr || key[0] == 0) return false;
  for (int32_t i = 0; i < HostElement::kNameSize; ++i) {
    const char c = key[i];
    if (c == 0) return true;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter) return false;
  }
  return false;
}

// Adds up the counts still held. An element found twice and released once contributes 1, and so
// does a list that was never released.
int32_t HostDocument::Outstanding() const {
  int32_t count = 0;
  for (const HostElement* e = elements_; e != nullptr; e = e->nextInDocument_) {
    count += e->references_;
  }
  for (const HostElementList* l = lists_; l != nullptr; l = l->nextInDocument_) {
    count += l->references_;
  }
  return count;
}

HostElement::HostElement(HostDocument* document, const char* name) : document_(document) {
  CopyName(name_, name, kNameSize);
}

void HostElement::AddRef() {
  document_->Count(HostDocument::kElementAddRef);
  ++references_;
}

void HostElement::Release() {
  document_->Count(HostDocument::kElementRelease);
  document_->checker_->Check(references_ > 0, "DomElement::Release of a held reference", name_);
  // The count stops at zero, so one release too many cannot go negative and hide another element's
  // missing release in Outstanding.
  if (references_ > 0) --references_;
}

motes::DomElement* HostElement::AppendChild(const char* name) {
  document_->Count(HostDocument::kAppendChild);
  if (!document_->checker_->Check(document_->PlausibleKey(name), "AppendChild gets a key")) {
    return nullptr;
  }
  HostElement* child = document_->NewElement(name);
  if (lastChild_ != nullptr) {
    lastChild_->next_ = child;
  } else {
    firstChild_ = child;
  }
  lastChild_ = child;
  // The caller's reference; an element starts with none.
  child->references_ = 1;
  return child;
}

// Gives the first match in the order of appending, with a reference added for the caller, or null
// with no count changed.
motes::DomElement* HostElement::FindChild(const char* name) {
  document_->Count(HostDocument::kFindChild);
  if (!document_->checker_->Check(document_->PlausibleKey(name), "FindChild gets a key")) {
    return nullptr;
  }
  for (HostElement* c = firstChild_; c != nullptr; c = c->next_) {
    if (std::strcmp(c->name_, name) == 0) {
      ++c->references_;
      return c;
    }
  }
  return nullptr;
}

motes::DomElementList* HostElement::FindChildren(const char* name) {
  document_->Count(HostDocument::kFindChildren);
  // A bad key is recorded but still gets a list, as the interface's caller expects an object;
  // CopyName turns a null name into an empty one.
  document_->checker_->Check(document_->PlausibleKey(name), "FindChildren gets a key");
  auto* list = new HostElementList(document_, this, name);
  list->nextInDocument_ = document_->lists_;
  document_->lists_ = list;
  return list;
}

void HostElement::SetAttribute(const char* name, const wchar_t* value) {
  document_->Count(HostDocument::kSetAttribute);
  if (!document_->checker_->Check(document_->PlausibleKey(name) && value != nullptr,
                                  "SetAttribute gets a key and a value", name_)) {
    return;
  }
  // The table is allocated at the first attribute, so elements without attributes do not carry
  // room for 40 values of 300 characters.
  if (attributes_ == nullptr) attributes_ = new Attribute[kMaxAttributes];
  Attribute* slot = nullptr;
  for (int32_t i = 0; i < attributeCount_; ++i) {
    // Setting a name again reuses its entry, which keeps names unique and attributeCount_
    // unchanged.
    if (std::strcmp(attributes_[i].name, name) == 0) slot = &attributes_[i];
  }
  if (slot == nullptr) {
    if (!document_->checker_->Check(attributeCount_ < kMaxAttributes, "room for an attribute")) {
      return;
    }
    slot = &attributes_[attributeCount_++];
    CopyName(slot->name, name, kNameSize);
  }
  int32_t i = 0;
  // Values longer than 299 characters are cut to leave room for the zero.
  for (; value[i] != 0 && i < kValueSize - 1; ++i) slot->value[i] = value[i];
  slot->value[i] = 0;
}

// Returns the value's full length even when the buffer is too short, and -1 for an unknown name.
// For a ten-character value and size 4, it copies three characters and a zero and returns 10; a
// null buffer just asks for the length.
int32_t HostElement::GetAttribute(const char* name, wchar_t* buffer, int32_t size) {
  document_->Count(HostDocument::kGetAttribute);
  if (!document_->checker_->Check(document_->PlausibleKey(name), "GetAttribute gets a key")) {
    return -1;
  }
  for (int32_t a = 0; a < attributeCount_; ++a) {
    if (std::strcmp(attributes_[a].name, name) != 0) continue;
    const wchar_t* value = attributes_[a].value;
    int32_t length = 0;
    while (value[length] != 0) ++length;
    if (buffer != nullptr && size >= 1) {
      const int32_t n = length < size - 1 ? length : size - 1;
      for (int32_t i = 0; i < n; ++i) buffer[i] = value[i];
      buffer[n] = 0;
    }
    return length;
  }
  return -1;
}

int32_t HostElement::ChildCount() const {
  int32_t n = 0;
  for (const HostElement* c = firstChild_; c != nullptr; c = c->next_) ++n;
  return n;
}

// The walk starts at the child that is first when the list is made.
HostElementList::HostElementList(HostDocument* document, HostElement* parent, const char* name)
    : document_(document), parent_(parent), cursor_(parent->firstChild_) {
  CopyName(name_, name, HostElement::kNameSize);
}

void HostElementList::AddRef() {
  document_->Count(HostDocument::kListAddRef);
  ++references_;
}

void HostElementList::Release() {
  document_->Count(HostDocument::kListRelease);
  document_->checker_->Check(references_ > 0, "DomElementList::Release of a held reference");
  if (references_ > 0) --references_;
}

void HostElementList::GetLength(int32_t* length) {
  document_->Count(HostDocument::kGetLength);
  if (!document_->checker_->Check(length != nullptr, "GetLength gets an output")) return;
  int32_t n = 0;
  // Counts from the first child each time, so the result does not depend on how far NextNode has
  // walked.
  for (HostElement* c = parent_->firstChild_; c != nullptr; c = c->next_) {
    if (std::strcmp(c->name_, name_) == 0) ++n;
  }
  *length = n;
}

// Skips children of other names, returns the match and steps past it. With children a, b, a and
// the name a, the calls give the first, the third, then null; the null result adds no reference.
void HostElementList::NextNode(motes::DomElement** next) {
  document_->Count(HostDocument::kNextNode);
  if (!document_->checker_->Check(next != nullptr, "NextNode gets an output")) return;
  while (cursor_ != nullptr && std::strcmp(cursor_->name_, name_) != 0) cursor_ = cursor_->next_;
  *next = cursor_;
  if (cursor_ != nullptr) {
    ++cursor_->references_;
    cursor_ = cursor_->next_;
  }
}
