/*
 * Wraps a document element so that a Load run against it leaves a record of what it asked for.
 * Each wrapper carries its path of names and a pointer to one shared log; the find methods extend
 * the path, note it, then wrap the inner result with the same log. Wrappers and lists hold one
 * reference to their inner object, give it back when destroyed, and start with a count of one that
 * belongs to the caller.
 */
#include "host/check/recording_element.h"

#include <utility>

namespace motes::host {
namespace {

class RecordingElementList final : public DomElementList {
 public:
  RecordingElementList(DomElementList* inner, DomReadLog* log, std::vector<std::string> path)
      : inner_(inner), log_(log), path_(std::move(path)) {}
  void AddRef() override { ++refs_; }
  void Release() override {
    if (--refs_ == 0) delete this;
  }
  void GetLength(int32_t* length) override { inner_->GetLength(length); }
  void NextNode(DomElement** next) override {
    if (next == nullptr) return;
    DomElement* element = nullptr;
    // The reference obtained here passes to the new wrapper. The path is copied, not moved,
    // because all elements of the list share it.
    inner_->NextNode(&element);
    *next = element != nullptr ? new RecordingElement(element, log_, path_) : nullptr;
  }

 private:
  ~RecordingElementList() override { inner_->Release(); }
  DomElementList* inner_;
  DomReadLog* log_;
  std::vector<std::string> path_;
  int refs_ = 1;
};

}  // namespace

RecordingElement::RecordingElement(DomElement* inner, DomReadLog* log, std::vector<std::string> path)
    : inner_(inner), log_(log), path_(std::move(path)) {
  log_->At(path_);
}

RecordingElement::~RecordingElement() { inner_->Release(); }

void RecordingElement::Release() {
  if (--refs_ == 0) delete this;
}

std::vector<std::string> RecordingElement::ChildPath(const char* name) const {
  std::vector<std::string> path = path_;
  path.emplace_back(name);
  return path;
}

DomElement* RecordingElement::AppendChild(const char* name) {
  if (name == nullptr) return nullptr;
  DomElement* child = inner_->AppendChild(name);
  return child != nullptr ? new RecordingElement(child, log_, ChildPath(name)) : nullptr;
}

DomElement* RecordingElement::FindChild(const char* name) {
  if (name == nullptr) return nullptr;
  const std::vector<std::string> path = ChildPath(name);
  // Noted before the search, so a name that is asked for but absent still reaches the log.
  log_->At(path);
  DomElement* child = inner_->FindChild(name);
  return child != nullptr ? new RecordingElement(child, log_, path) : nullptr;
}

DomElementList* RecordingElement::FindChildren(const char* name) {
  if (name == nullptr) return nullptr;
  std::vector<std::string> path = ChildPath(name);
  // Must come before the move below empties the path; true marks the name as asked for as a list.
  log_->At(path, true);
  DomElementList* list = inner_->FindChildren(name);
  return list != nullptr ? new RecordingElementList(list, log_, std::move(path)) : nullptr;
}

void RecordingElement::SetAttribute(const char* name, const WideChar* value) { inner_->SetAttribute(name, value); }

int32_t RecordingElement::GetAttribute(const char* name, WideChar* buffer, int32_t size) {
  if (name != nullptr) log_->Attribute(path_, name);
  return inner_->GetAttribute(name, buffer, size);
}

}  // namespace motes::host
