// The small document wrapper every Save and Load uses: child look-up and
// creation under a node, and typed attribute access on one selected element.
// Numbers are written in their shortest round-trip form and read back
// exactly, bit for bit (a NaN other than the plain quiet one is written
// "nan(0xPAYLOAD)" to keep its payload). A getter whose attribute is
// missing, or present but not a number, leaves its output unchanged.
// Numbers past the float range read as ±infinity, numbers too small for
// it as a zero of their sign: the values IEEE rounding gives them. Read as
// an integer, a number saturates at the int32 range (±infinity included)
// and a NaN, which names no number, leaves the output unchanged.
#pragma once

#include <cstdint>

#include "motes/dom.h"
#include "platform/platform.h"

namespace motes {

class XmlNode {
 public:
  XmlNode() = default;
  ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // A new child element named by the key, appended under the parent (a new
  // reference, or null for a null parent or key).
  DomElement* CreateChild(DomElement* parent, const char* key);
  // The first child element named by the key, or null.
  DomElement* FindChild(DomElement* parent, const char* key);
  // All child elements named by the key, in document order, or null.
  DomElementList* FindChildren(DomElement* parent, const char* key);

  // The element becomes current for the attribute operations (the wrapper
  // holds its own reference until Finish).
  void Select(DomElement* element);
  // Ends work on the current element.
  void Finish();

  void SetInt(const char* key, int32_t value);
  void SetFloat(const char* key, float value);
  // Narrow text in the ANSI code page.
  void SetString(const char* key, const char* value);
  void SetWideString(const char* key, const WideChar* value);

  // An integer attribute; a fractional number is truncated toward zero and
  // saturated; a NaN leaves *value unchanged.
  void GetInt(const char* key, int32_t* value);
  void GetFloat(const char* key, float* value);
  // Copies at most maxLength characters and a terminator: the buffer holds
  // maxLength + 1. Narrow text comes out in the ANSI code page. A wide text
  // cut there is cut before a surrogate pair rather than inside it, as the
  // Windows conversions cut.
  void GetString(const char* key, char* buffer, int32_t maxLength);
  void GetWideString(const char* key, WideChar* buffer, int32_t maxLength);

 private:
  // The attribute's value of the current element; false when missing.
  bool ReadAttribute(const char* key, WideString* value);

  DomElement* current_ = nullptr;
};

}  // namespace motes
