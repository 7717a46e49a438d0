// A document element that passes every call on to another element and
// notes in a DomReadLog what was looked for and read, through every child
// element and list it hands out.
#pragma once

#include <string>
#include <vector>

#include "host/check/dom_read_log.h"
#include "motes/dom.h"

namespace motes::host {

class RecordingElement final : public DomElement {
 public:
  // Takes over one reference to `inner`; `log` must outlive the element and
  // everything it hands out.
  RecordingElement(DomElement* inner, DomReadLog* log, std::vector<std::string> path);

  void AddRef() override { ++refs_; }
  void Release() override;
  DomElement* AppendChild(const char* name) override;
  DomElement* FindChild(const char* name) override;
  DomElementList* FindChildren(const char* name) override;
  void SetAttribute(const char* name, const WideChar* value) override;
  int32_t GetAttribute(const char* name, WideChar* buffer, int32_t size) override;

 private:
  ~RecordingElement() override;
  std::vector<std::string> ChildPath(const char* name) const;

  DomElement* inner_;
  DomReadLog* log_;
  std::vector<std::string> path_;
  int refs_ = 1;
};

}  // namespace motes::host
