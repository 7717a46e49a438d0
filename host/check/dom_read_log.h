// What an object's Load asked of its element: for every element, by its path
// of names from the object's element, the child elements it looked for (one
// by name, or all of a name) and the attributes it read, each in the order
// first asked. The host learns a type's document layout from this log rather
// than from a list of its own.
#pragma once

#include <string>
#include <vector>

namespace motes::host {

class DomReadLog {
 public:
  struct Element {
    std::string name;
    bool repeated = false;  // looked for as a list of all children of the name
    std::vector<std::string> attributes;
    std::vector<Element> children;

    const Element* FindChild(const std::string& childName) const;
  };

  // The element at the path (names below the object's element), made when
  // first reached; a child asked for as a list stays marked repeated.
  Element& At(const std::vector<std::string>& path, bool repeated = false);
  void Attribute(const std::vector<std::string>& path, const std::string& name);
  const Element& Root() const { return root_; }

 private:
  Element root_;
};

}  // namespace motes::host
