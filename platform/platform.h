// Operating-system services the module needs: ANSI code page <-> UTF-16 text,
// path splitting with Windows rules, wildcard file enumeration and the
// message box. One implementation file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "motes/wide_char.h"

namespace motes {

using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

// Length of a zero-terminated wide text (0 for null).
std::size_t WideLength(const WideChar* text);

// Wide literal from ASCII, for keys and fixed texts.
WideString WidenAscii(std::string_view ascii);

// ANSI code page (Windows-1252 outside Windows) to UTF-16 and back. The
// buffer forms write at most size - 1 characters and a terminator, cutting
// longer texts, and return the number of characters written. Characters the
// target cannot represent become '?'. A null source gives an empty text; a
// null target or a size below 1 writes nothing.
int32_t AnsiToWide(const char* source, WideChar* target, int32_t size);
int32_t WideToAnsi(const WideChar* source, char* target, int32_t size);
WideString AnsiToWide(std::string_view source);
std::string WideToAnsi(WideStringView source);

// UTF-8 <-> UTF-16, for the host's documents. Invalid sequences become U+FFFD.
std::string WideToUtf8(WideStringView source);
WideString Utf8ToWide(std::string_view source);

// Copies a zero-terminated text into a buffer of `size` characters, cut at
// size - 1 and always terminated. Null source gives an empty text.
void CopyText(char* target, const char* source, int32_t size);
void CopyText(WideChar* target, const WideChar* source, int32_t size);

// The platform's standard path split, with the Windows C runtime's rules on
// every platform: both '\\' and '/' separate, two characters ending in ':'
// are the drive (a UNC "\\\\server\\share\\" prefix is directory text, as
// there). directory keeps its trailing separator; extension keeps its dot.
struct PathParts {
  WideString drive;
  WideString directory;
  WideString name;
  WideString extension;
};
PathParts SplitPath(WideStringView path);

// Names (name and extension, no folder) of the regular files that match a
// wildcard pattern ('*' and '?' in the last component only; every other
// character matches itself, case-sensitively), sorted by character codes. A
// pattern without a folder searches the current folder. A missing folder
// gives an empty list.
std::vector<WideString> FindFiles(WideStringView pattern);

// The modal message box. The host may replace it; by default the message is
// a line on stderr.
using MessageBoxHandler = void (*)(const char* text, const char* caption);
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const char* text, const char* caption);

}  // namespace motes
