#include "model/xml_node.h"

#include <charconv>
#include <cmath>
#include <string>

#include "model/numeric.h"

namespace motes {
namespace {

// Numbers are ASCII; the attribute's UTF-16 text narrows losslessly when it
// is a number at all.
bool NarrowNumberText(const WideString& wide, std::string* out) {
  out->clear();
  for (WideChar c : wide) {
    if (c > 0x7F) return false;
    out->push_back(static_cast<char>(c));
  }
  // Surrounding blanks are tolerated, as a hand-edited document may hold them.
  const std::size_t first = out->find_first_not_of(" \t\r\n");
  const std::size_t last = out->find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  *out = out->substr(first, last - first + 1);
  if (!out->empty() && (*out)[0] == '+') out->erase(0, 1);
  return !out->empty();
}

// The whole text must be one number.
bool ParseDouble(const WideString& wide, double* value) {
  std::string text;
  if (!NarrowNumberText(wide, &text)) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto result = std::from_chars(begin, end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool ParseFloat(const WideString& wide, float* value) {
  std::string text;
  if (!NarrowNumberText(wide, &text)) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  float parsed = 0.0f;
  const auto result = std::from_chars(begin, end, parsed);
  if (result.ptr != end) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the float range: saturate rather than refuse the value.
    double d = 0.0;
    if (!ParseDouble(wide, &d)) return false;
    parsed = d > 0 ? HUGE_VALF : (d < 0 ? -HUGE_VALF : 0.0f);
    if (std::fabs(d) < 1.0) parsed = d < 0 ? -0.0f : 0.0f;
  } else if (result.ec != std::errc()) {
    return false;
  }
  *value = parsed;
  return true;
}

}  // namespace

XmlNode::~XmlNode() { Finish(); }

DomElement* XmlNode::CreateChild(DomElement* parent, const char* key) {
  if (parent == nullptr || key == nullptr) return nullptr;
  return parent->AppendChild(key);
}

DomElement* XmlNode::FindChild(DomElement* parent, const char* key) {
  if (parent == nullptr || key == nullptr) return nullptr;
  return parent->FindChild(key);
}

DomElementList* XmlNode::FindChildren(DomElement* parent, const char* key) {
  if (parent == nullptr || key == nullptr) return nullptr;
  return parent->FindChildren(key);
}

void XmlNode::Select(DomElement* element) {
  if (element != nullptr) element->AddRef();
  Finish();
  current_ = element;
}

void XmlNode::Finish() {
  if (current_ != nullptr) current_->Release();
  current_ = nullptr;
}

void XmlNode::SetInt(const char* key, int32_t value) {
  if (current_ == nullptr || key == nullptr) return;
  const std::string text = std::to_string(value);
  current_->SetAttribute(key, WidenAscii(text).c_str());
}

void XmlNode::SetFloat(const char* key, float value) {
  if (current_ == nullptr || key == nullptr) return;
  char buffer[64];
  // Shortest text that reads back as the same float.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  current_->SetAttribute(key, WidenAscii(std::string_view(buffer, result.ptr)).c_str());
}

void XmlNode::SetString(const char* key, const char* value) {
  if (current_ == nullptr || key == nullptr) return;
  current_->SetAttribute(key, AnsiToWide(value ? std::string_view(value) : std::string_view()).c_str());
}

void XmlNode::SetWideString(const char* key, const WideChar* value) {
  if (current_ == nullptr || key == nullptr) return;
  const WideChar empty[1] = {0};
  current_->SetAttribute(key, value ? value : empty);
}

bool XmlNode::ReadAttribute(const char* key, WideString* value) {
  if (current_ == nullptr || key == nullptr) return false;
  const int32_t length = current_->GetAttribute(key, nullptr, 0);
  if (length < 0) return false;
  value->assign(static_cast<std::size_t>(length) + 1, 0);
  current_->GetAttribute(key, value->data(), length + 1);
  value->resize(static_cast<std::size_t>(length));
  return true;
}

void XmlNode::GetInt(const char* key, int32_t* value) {
  WideString text;
  double parsed = 0.0;
  if (value == nullptr || !ReadAttribute(key, &text) || !ParseDouble(text, &parsed)) return;
  *value = TruncateToInt32(parsed);
}

void XmlNode::GetFloat(const char* key, float* value) {
  WideString text;
  if (value == nullptr || !ReadAttribute(key, &text)) return;
  ParseFloat(text, value);
}

void XmlNode::GetString(const char* key, char* buffer, int32_t maxLength) {
  WideString text;
  if (buffer == nullptr || maxLength < 0 || !ReadAttribute(key, &text)) return;
  WideToAnsi(text.c_str(), buffer, maxLength + 1);
}

void XmlNode::GetWideString(const char* key, WideChar* buffer, int32_t maxLength) {
  WideString text;
  if (buffer == nullptr || maxLength < 0 || !ReadAttribute(key, &text)) return;
  CopyText(buffer, text.c_str(), maxLength + 1);
}

}  // namespace motes
