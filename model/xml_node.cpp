#include "model/xml_node.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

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
  // from_chars takes no plus sign; one is accepted, but not before a minus.
  if ((*out)[0] == '+') {
    out->erase(0, 1);
    if (out->empty() || (*out)[0] == '-') return false;
  }
  return true;
}

// For a decimal text that from_chars matched but found out of range: true
// when its magnitude is at least 1 (an overflow), false when below (an
// underflow). Out-of-range values sit far from 1 in either direction, so
// the decimal order of the first significant digit decides.
bool OrderIsPositive(std::string_view text) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  bool seenPoint = false, seenDigit = false;
  int64_t integerDigits = 0, leadingFractionZeros = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      seenPoint = true;
    } else if (!seenDigit && c == '0') {
      if (seenPoint) ++leadingFractionZeros;
    } else if (!seenDigit) {
      seenDigit = true;
      if (!seenPoint) ++integerDigits;
    } else if (!seenPoint) {
      ++integerDigits;
    }
  }
  const int64_t order = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  int64_t exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Saturates: the exponent's exact size no longer matters past this.
    for (; i < text.size() && exponent < 1000000000; ++i) exponent = exponent * 10 + (text[i] - '0');
    if (negative) exponent = -exponent;
  }
  return order + exponent >= 0;
}

// The whole text must be one number. Beyond the type's range: ±infinity;
// below its smallest step: zero of the same sign (from_chars reports a
// range error only when the nearest value is a zero or an infinity).
template <class T>
bool ParseNumber(const std::string& text, T* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  T parsed = 0;
  const auto result = std::from_chars(begin, end, parsed);
  if (result.ptr != end) return false;
  if (result.ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    if (OrderIsPositive(text)) {
      parsed = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    } else {
      parsed = negative ? -T(0) : T(0);
    }
  } else if (result.ec != std::errc()) {
    return false;
  }
  *value = parsed;
  return true;
}

// A NaN's sign and payload survive a save and load: the plain quiet NaN is
// written "nan" / "-nan", any other NaN as "nan(0xPAYLOAD)" with its 23
// mantissa bits, which ParseNan reads back.
constexpr uint32_t kFloatExponentBits = 0x7F800000u;
constexpr uint32_t kFloatMantissaBits = 0x007FFFFFu;
constexpr uint32_t kQuietNanPayload = 0x00400000u;

bool ParseNan(const std::string& text, float* value) {
  std::string_view t(text);
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  constexpr std::string_view kPrefix = "nan(0x";
  if (t.size() <= kPrefix.size() + 1 || t.substr(0, kPrefix.size()) != kPrefix || t.back() != ')') {
    return false;
  }
  const std::string_view digits = t.substr(kPrefix.size(), t.size() - kPrefix.size() - 1);
  uint32_t payload = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), payload, 16);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || payload == 0 ||
      payload > kFloatMantissaBits) {
    return false;
  }
  const uint32_t bits = (negative ? 0x80000000u : 0u) | kFloatExponentBits | payload;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

// maxLength characters and the terminator, without overflowing at the top.
int32_t BufferSize(int32_t maxLength) { return maxLength == INT32_MAX ? INT32_MAX : maxLength + 1; }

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
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t payload = bits & kFloatMantissaBits;
  std::string_view text;
  if ((bits & kFloatExponentBits) == kFloatExponentBits && payload != 0 && payload != kQuietNanPayload) {
    const int n = std::snprintf(buffer, sizeof buffer, "%snan(0x%x)", (bits & 0x80000000u) != 0 ? "-" : "",
                                static_cast<unsigned>(payload));
    text = std::string_view(buffer, static_cast<std::size_t>(n));
  } else {
    // Shortest text that reads back as the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text = std::string_view(buffer, result.ptr);
  }
  current_->SetAttribute(key, WidenAscii(text).c_str());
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
  if (length < 0 || length == INT32_MAX) return false;
  value->assign(static_cast<std::size_t>(length) + 1, 0);
  current_->GetAttribute(key, value->data(), length + 1);
  value->resize(static_cast<std::size_t>(length));
  return true;
}

void XmlNode::GetInt(const char* key, int32_t* value) {
  WideString wide;
  std::string text;
  double parsed = 0.0;
  if (value == nullptr || !ReadAttribute(key, &wide) || !NarrowNumberText(wide, &text) || !ParseNumber(text, &parsed) ||
      std::isnan(parsed)) {
    return;
  }
  *value = TruncateToInt32(parsed);
}

void XmlNode::GetFloat(const char* key, float* value) {
  WideString wide;
  std::string text;
  if (value == nullptr || !ReadAttribute(key, &wide) || !NarrowNumberText(wide, &text)) return;
  if (ParseNan(text, value)) return;
  ParseNumber(text, value);
}

void XmlNode::GetString(const char* key, char* buffer, int32_t maxLength) {
  WideString text;
  if (buffer == nullptr || maxLength < 0 || !ReadAttribute(key, &text)) return;
  WideToAnsi(text.c_str(), buffer, BufferSize(maxLength));
}

void XmlNode::GetWideString(const char* key, WideChar* buffer, int32_t maxLength) {
  WideString text;
  if (buffer == nullptr || maxLength < 0 || !ReadAttribute(key, &text)) return;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxLength));
  // A high surrogate whose partner did not fit is no character.
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text.resize(n);
  CopyText(buffer, text.c_str(), BufferSize(maxLength));
}

}  // namespace motes
