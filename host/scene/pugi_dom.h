// The reference host's document object model: motes/dom.h over pugixml.
#pragma once

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "motes/dom.h"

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
  // Longer files are refused before they are read.
  static constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

  // Parses text; on failure the result names the line and the problem.
  ParseResult Parse(const std::string& text);
  // Reads a regular file (InputFile: a FIFO or device is refused, nothing
  // blocks) and parses it; a file that cannot be read gives line 0 and the
  // reason ("no such file or directory", "permission denied").
  ParseResult LoadFile(const std::string& path);
  pugi::xml_document& Document() { return document_; }
  // Line (1-based) of a node of this document, 0 when unknown. A binary
  // search over the line starts found in one pass by Parse, so asking for
  // every node of a large document stays linear overall.
  int LineOf(pugi::xml_node node) const;
  // Two-space indented text, attributes in the order written.
  std::string ToString() const;
  // The text last parsed, as it was read.
  const std::string& Text() const { return text_; }

 private:
  int LineAt(std::size_t offset) const;

  pugi::xml_document document_;
  std::string text_;
  // Offset of the first byte of every line after the first.
  std::vector<std::size_t> lineStarts_;
};

}  // namespace motes::host
