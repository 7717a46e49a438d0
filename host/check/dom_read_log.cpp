/*
 * Grows a tree of names as they are asked for: At walks a path from the root and adds what is
 * missing, and Attribute uses it to note each name once.
 */
#include "host/check/dom_read_log.h"

#include <algorithm>

namespace motes::host {

const DomReadLog::Element* DomReadLog::Element::FindChild(const std::string& childName) const {
  for (const Element& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

DomReadLog::Element& DomReadLog::At(const std::vector<std::string>& path, bool repeated) {
  Element* e = &root_;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto it = std::find_if(e->children.begin(), e->children.end(), [&](const Element& c) { return c.name == path[i]; });
    if (it == e->children.end()) {
      e->children.push_back(Element{path[i], false, {}, {}});
      // Adding a child may move its siblings in memory, so the iterator is taken anew; references
      // from earlier At calls may go stale likewise.
      it = std::prev(e->children.end());
    }
    e = &*it;
  }
  if (repeated) e->repeated = true;
  return *e;
}

void DomReadLog::Attribute(const std::vector<std::string>& path, const std::string& name) {
  Element& e = At(path);
  if (std::find(e.attributes.begin(), e.attributes.end(), name) == e.attributes.end()) e.attributes.push_back(name);
}

}  // namespace motes::host
