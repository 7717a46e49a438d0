/*
 * Turns numbers and wide text into narrow characters in small stack buffers, then passes each
 * finished string to Text, which writes it to standard output in one WriteFile call.
 */
#include "tests/windows/msvc_host/console.h"

#include <cstring>

#include "tests/windows/msvc_host/win32.h"

void Console::Text(const char* text) {
  Win32Dword written = 0;
  WriteFile(GetStdHandle(kWin32StdOutput), text, static_cast<Win32Dword>(std::strlen(text)), &written, nullptr);
}

void Console::Number(int64_t value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  // Unsigned subtraction from zero also gives the magnitude of the lowest int64_t, whose signed
  // negation would overflow.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Division by 10 of a 64-bit value would call the runtime's _aulldiv; the
  // numbers printed fit 32 bits.
  auto small = static_cast<uint32_t>(magnitude);
  // Digits come out lowest first: -120 stores 0, 2, 1, '-', and the loop below reverses them. Zero
  // still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0 && n < 22);
  if (negative) digits[n++] = '-';
  char text[24];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = 0;
  Text(text);
}

void Console::Hex(uint32_t value) {
  char text[11] = "0x";
  for (int i = 0; i < 8; ++i) text[2 + i] = "0123456789abcdef"[(value >> (28 - 4 * i)) & 15];
  text[10] = 0;
  Text(text);
}

void Console::Wide(const wchar_t* text) {
  char buffer[128];
  int n = 0;
  for (; text != nullptr && text[0] != 0 && n < 127; ++text) {
    buffer[n++] = text[0] < 0x80 ? static_cast<char>(text[0]) : '?';
  }
  buffer[n] = 0;
  Text(buffer);
}

void Console::Line(const char* text) {
  Text(text);
  NewLine();
}
