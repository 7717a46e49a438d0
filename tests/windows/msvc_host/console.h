// Text output of the Microsoft-ABI test host: standard output through
// WriteFile, with no runtime library underneath.
#pragma once

#include <cstdint>

class Console {
 public:
  static void Text(const char* text);
  static void Number(int64_t value);
  static void Hex(uint32_t value);
  // Narrow copy of wide text (characters past ASCII as '?').
  static void Wide(const wchar_t* text);
  static void Line(const char* text);
  static void NewLine() { Text("\n"); }
};
