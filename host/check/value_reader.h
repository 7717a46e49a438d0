// The kinds of value a scene's attributes hold, and how the host checks a
// value's text against its kind the way the objects read it: numbers with
// surrounding blanks and a leading '+' allowed, whole numbers truncated
// toward zero, flags and bytes as whole numbers.
#pragma once

#include <string>
#include <string_view>

namespace motes::host {

enum class ValueKind {
  kNumber,       // any finite number
  kWholeNumber,  // read as a number and truncated toward zero
  kCount,        // a whole number of at least 1
  kFlag,         // 0 or 1
  kByte,         // a whole number 0..255 (one byte is kept)
  kText,         // any text
};

class ValueReader {
 public:
  // "number", "whole number", ...
  static const char* KindName(ValueKind kind);

  // The text as one number, as the objects parse it; false for anything
  // else. Infinities and NaN parse (the objects accept them).
  static bool ReadNumber(std::string_view text, double* value);

  // What is wrong with `text` as a value of the kind, or empty. `kept`
  // names what the object uses when it cannot read the text (its current
  // value), for the message.
  static std::string Problem(ValueKind kind, std::string_view text, const std::string& kept);
};

}  // namespace motes::host
