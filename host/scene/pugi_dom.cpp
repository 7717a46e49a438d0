/*
 * Puts the DomElement interface over pugixml nodes and turns XML text into a document whose nodes
 * can be traced back to lines. Wrappers are reference-counted handles that own no node, so the
 * document must outlive them. LoadFile reads a file and passes its text to Parse, which records
 * the line starts before parsing. Error messages and LineOf both translate pugixml's byte offsets
 * through those starts, so they hold only for the text last parsed.
 */
#include "host/scene/pugi_dom.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/io/input_file.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

class PugiElement;

class PugiElementList final : public DomElementList {
 public:
  // Takes a snapshot of the matching children: an element appended later does not show up in this
  // list.
  PugiElementList(pugi::xml_node parent, std::string name) : name_(std::move(name)) {
    for (pugi::xml_node n = parent.child(name_.c_str()); n; n = n.next_sibling(name_.c_str())) {
      nodes_.push_back(n);
    }
  }
  void AddRef() override { ++refs_; }
  void Release() override {
    if (--refs_ == 0) delete this;
  }
  void GetLength(int32_t* length) override {
    if (length) *length = static_cast<int32_t>(nodes_.size());
  }
  // Each element handed out carries a new reference that the caller must release. Past the end the
  // result is null, however often it is asked.
  void NextNode(DomElement** next) override {
    if (next == nullptr) return;
    *next = next_ < nodes_.size() ? WrapElement(nodes_[next_++]) : nullptr;
  }

 private:
  ~PugiElementList() override = default;
  std::string name_;
  std::vector<pugi::xml_node> nodes_;
  std::size_t next_ = 0;
  // Starts at 1, the creator's own reference. The count is a plain int, so references must not be
  // changed from several threads at once.
  int refs_ = 1;
};

class PugiElement final : public DomElement {
 public:
  explicit PugiElement(pugi::xml_node node) : node_(node) {}
  void AddRef() override { ++refs_; }
  void Release() override {
    if (--refs_ == 0) delete this;
  }
  DomElement* AppendChild(const char* name) override {
    if (name == nullptr) return nullptr;
    return WrapElement(node_.append_child(name));
  }
  DomElement* FindChild(const char* name) override {
    if (name == nullptr) return nullptr;
    return WrapElement(node_.child(name));
  }
  DomElementList* FindChildren(const char* name) override {
    if (name == nullptr) return nullptr;
    return new PugiElementList(node_, name);
  }
  // An existing attribute is overwritten in place, so no name is written twice. A null value
  // stores an empty string.
  void SetAttribute(const char* name, const WideChar* value) override {
    if (name == nullptr) return;
    pugi::xml_attribute a = node_.attribute(name);
    if (!a) a = node_.append_attribute(name);
    a.set_value(WideToUtf8(value ? WideStringView(value) : WideStringView()).c_str());
  }
  // Returns the full length in WideChar units whatever the buffer holds, or -1 when the attribute
  // is absent. A value of 5 units with size 3 still returns 5, so a null buffer serves to measure
  // first.
  int32_t GetAttribute(const char* name, WideChar* buffer, int32_t size) override {
    if (name == nullptr) return -1;
    const pugi::xml_attribute a = node_.attribute(name);
    if (!a) return -1;
    const WideString value = Utf8ToWide(a.value());
    if (buffer != nullptr && size >= 1) CopyText(buffer, value.c_str(), size);
    return static_cast<int32_t>(std::min<std::size_t>(value.size(), INT32_MAX));
  }
  pugi::xml_node Node() const { return node_; }

 private:
  ~PugiElement() override = default;
  pugi::xml_node node_;
  int refs_ = 1;
};

}  // namespace

DomElement* WrapElement(pugi::xml_node node) {
  if (!node || node.type() != pugi::node_element) return nullptr;
  return new PugiElement(node);
}

// The cast yields null for a null pointer or another DomElement implementation, and the caller
// then gets a null node.
pugi::xml_node UnwrapElement(DomElement* element) {
  auto* e = dynamic_cast<PugiElement*>(element);
  return e ? e->Node() : pugi::xml_node();
}

namespace {

// "line L, column C: description" for a byte offset on the given line.
ParseResult Failure(const std::string& text, std::size_t offset, int line, const std::string& description) {
  offset = std::min(offset, text.size());
  ParseResult result;
  result.line = line;
  // Column of the offset within its line, 1-based.
  const std::size_t lineStart = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  // Counts bytes, not characters. In "ab\ncd" offset 4 finds the newline at 2, so the line starts
  // at 3 and the column is 2. Offset 0 skips the search because offset - 1 would wrap around.
  const std::size_t column = offset - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
  result.message = "line " + std::to_string(result.line) + ", column " + std::to_string(column) + ": " + description;
  return result;
}

std::size_t OffsetOf(pugi::xml_node node) {
  const std::ptrdiff_t offset = node.offset_debug();
  return offset < 0 ? 0 : static_cast<std::size_t>(offset);
}

// What pugixml lets through but XML forbids: a second root element and an
// attribute given twice in one element. The first offender, or null.
pugi::xml_node FindDuplicateAttribute(pugi::xml_node root, std::string* name) {
  // An explicit stack, so deep nesting does not use up the call stack.
  std::vector<pugi::xml_node> pending{root};
  std::unordered_set<std::string_view> seen;
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    // A set of the names seen, so that an element of many attributes costs
    // no more than their number.
    seen.clear();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (!seen.insert(std::string_view(a.name())).second) {
        *name = a.name();
        return node;
      }
    }
    // Pushed last to first, so the first child is popped next and the walk follows document order.
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
      if (child.type() == pugi::node_element) pending.push_back(child);
    }
  }
  return pugi::xml_node();
}

}  // namespace

ParseResult XmlDocument::Parse(const std::string& text) {
  text_ = text;
  lineStarts_.clear();
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
    lineStarts_.push_back(at + 1);
  }
  // pugixml parses its own copy, leaving text_ as read, and UTF-8 input is not converted, so its
  // offsets also index text_. Whitespace-only text is kept only where it is an element's sole
  // child.
  const pugi::xml_parse_result parsed = document_.load_buffer(
      text_.data(), text_.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  ParseResult result;
  if (!parsed) {
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
    result = Failure(text_, offset, LineAt(offset), parsed.description());
  } else {
    pugi::xml_node second;
    int roots = 0;
    for (pugi::xml_node n = document_.first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_element && ++roots == 2) second = n;
    }
    std::string name;
    if (second) {
      // The position is taken before the reset below, which destroys the nodes.
      result = Failure(text_, OffsetOf(second), LineAt(OffsetOf(second)), "more than one root element");
    } else if (pugi::xml_node offender = FindDuplicateAttribute(document_.document_element(), &name)) {
      result = Failure(text_, OffsetOf(offender), LineAt(OffsetOf(offender)), "attribute '" + name + "' given twice");
    } else {
      result.ok = true;
      return result;
    }
  }
  // Nothing half-parsed stays behind.
  document_.reset();
  return result;
}

ParseResult XmlDocument::LoadFile(const std::string& path) {
  InputFile file;
  std::string text, why;
  if (!file.Open(path, &why) || !file.ReadAll(&text, kMaxFileBytes, &why)) {
    document_.reset();
    ParseResult r;
    r.message = why;
    return r;
  }
  return Parse(text);
}

int XmlDocument::LineAt(std::size_t offset) const {
  return 1 + static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin());
}

int XmlDocument::LineOf(pugi::xml_node node) const {
  const std::ptrdiff_t offset = node.offset_debug();
  // Nodes added after parsing have no place in the text and report a negative offset.
  if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return 0;
  return LineAt(static_cast<std::size_t>(offset));
}

std::string XmlDocument::ToString() const {
  std::ostringstream out;
  document_.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

}  // namespace motes::host
