// The platform layer on Windows: the ANSI code page through
// MultiByteToWideChar / WideCharToMultiByte, files enumerated with
// FindFirstFileW and the message box of user32. The portable rest is in
// platform_common.cpp.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <windows.h>

#include "platform/platform_common.h"

namespace motes {
namespace {

// The Win32 conversions count in int; longer texts are cut there (a 32-bit
// process cannot hold such a text twice anyway).
int ClampLength(std::size_t length) {
  return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

WideString AnsiToWideText(const char* source, int length) {
  WideString out;
  if (length <= 0) return out;
  // Without MB_ERR_INVALID_CHARS, bytes the code page leaves undefined come
  // out as the system's replacement instead of failing the whole text.
  const int needed = MultiByteToWideChar(CP_ACP, 0, source, length, nullptr, 0);
  if (needed <= 0) return out;
  out.resize(static_cast<std::size_t>(needed));
  const int written = MultiByteToWideChar(CP_ACP, 0, source, length, out.data(), needed);
  out.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return out;
}

std::string WideToAnsiText(const WideChar* source, int length) {
  std::string out;
  if (length <= 0) return out;
  // No best-fit mappings: a character the code page lacks becomes '?', never
  // a look-alike (U+2215 DIVISION SLASH must not turn into a path separator).
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char replacement[] = "?";
  const int needed = WideCharToMultiByte(CP_ACP, flags, source, length, nullptr, 0, replacement, nullptr);
  if (needed <= 0) return out;
  out.resize(static_cast<std::size_t>(needed));
  const int written = WideCharToMultiByte(CP_ACP, flags, source, length, out.data(), needed, replacement, nullptr);
  out.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return out;
}

// The longest prefix of at most `limit` bytes that ends on a character
// boundary: a double-byte code page's lead byte is never kept without its
// trail byte.
std::size_t AnsiCut(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t at = 0;
  while (at < limit) {
    const std::size_t step = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1;
    if (at + step > limit) break;
    at += step;
  }
  return at;
}

// The longest prefix of at most `limit` units that does not end inside a
// surrogate pair.
std::size_t WideCut(const WideString& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t at = limit;
  if (at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF) --at;
  return at;
}

}  // namespace

int32_t AnsiToWide(const char* source, WideChar* target, int32_t size) {
  if (target == nullptr || size < 1) return 0;
  const WideString wide = source != nullptr ? AnsiToWideText(source, ClampLength(std::strlen(source))) : WideString();
  const std::size_t n = WideCut(wide, static_cast<std::size_t>(size - 1));
  std::memcpy(target, wide.data(), n * sizeof(WideChar));
  target[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t WideToAnsi(const WideChar* source, char* target, int32_t size) {
  if (target == nullptr || size < 1) return 0;
  const std::string ansi = source != nullptr ? WideToAnsiText(source, ClampLength(WideLength(source))) : std::string();
  const std::size_t n = AnsiCut(ansi, static_cast<std::size_t>(size - 1));
  std::memcpy(target, ansi.data(), n);
  target[n] = 0;
  return static_cast<int32_t>(n);
}

WideString AnsiToWide(std::string_view source) { return AnsiToWideText(source.data(), ClampLength(source.size())); }

std::string WideToAnsi(WideStringView source) { return WideToAnsiText(source.data(), ClampLength(source.size())); }

std::vector<WideString> FindFiles(WideStringView pattern) {
  const platform_detail::FindPattern split = platform_detail::SplitFindPattern(pattern);
  if (split.wildcard.empty()) return {};
  // Every entry of the folder is listed and matched here: FindFirstFileW's
  // own matching ignores case and also tries the 8.3 short names.
  WideString search = split.hasFolder ? split.folder : WidenAscii(".");
  search += WidenAscii("\\*");
  std::vector<WideString> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(search.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  // Closed however the listing ends: the names may run out of memory.
  struct Closer {
    HANDLE handle;
    ~Closer() { FindClose(handle); }
  } closer{find};
  do {
    // Regular files: no folders (nor "." and ".."), no devices.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      continue;
    }
    names.emplace_back(entry.cFileName);
  } while (FindNextFileW(find, &entry));
  return platform_detail::SelectMatches(std::move(names), split.wildcard);
}

namespace platform_detail {

void ShowSystemMessageBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text ? text : "", caption ? caption : "motes", MB_OK);
}

}  // namespace platform_detail
}  // namespace motes

#endif  // _WIN32
