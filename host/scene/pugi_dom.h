// The reference host's document object model: model/dom.h over pugixml.
#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "model/dom.h"

namespace motes::host {

// A new reference to an element over the node (the document must outlive
// it). A null node gives null.
DomElement* WrapElement(pugi::xml_node node);
// The node behind an element made by WrapElement.
pugi::xml_node UnwrapElement(DomElement* element);

// A parsed or new document with a description of what went wrong.
struct ParseResult {
  bool ok = false;
  std::string message;  // "line L, column C: description" when !ok
  int line = 0;
};

class XmlDocument {
 public:
  // Parses text; on failure the result names the line and the problem.
  ParseResult Parse(const std::string& text);
  ParseResult LoadFile(const std::string& path);
  pugi::xml_document& Document() { return document_; }
  // Line (1-based) of a node of this document, 0 when unknown.
  int LineOf(pugi::xml_node node) const;
  // Two-space indented text, attributes in the order written.
  std::string ToString() const;

 private:
  pugi::xml_document document_;
  std::string text_;
};

}  // namespace motes::host
