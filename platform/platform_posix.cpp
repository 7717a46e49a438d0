// The platform layer outside Windows: Windows-1252 stands in for the ANSI
// code page, files are enumerated with opendir and the message box is a line
// on stderr. The portable rest is in platform_common.cpp.
#ifndef _WIN32

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "platform/platform_common.h"

namespace motes {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves
// undefined (they map to themselves, as Windows does).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t AnsiCharToWide(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) return kCp1252High[c - 0x80];
  return c;
}

char WideCharToAnsi(char16_t w) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) return static_cast<char>(w);
  for (int i = 0; i < 32; ++i) {
    const char16_t mapped = kCp1252High[i] != 0 ? kCp1252High[i] : static_cast<char16_t>(0x80 + i);
    if (mapped == w) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

int32_t AnsiToWide(const char* source, WideChar* target, int32_t size) {
  if (target == nullptr || size < 1) return 0;
  int32_t n = 0;
  if (source != nullptr) {
    for (; source[n] != 0 && n < size - 1; ++n) {
      target[n] = AnsiCharToWide(static_cast<unsigned char>(source[n]));
    }
  }
  target[n] = 0;
  return n;
}

int32_t WideToAnsi(const WideChar* source, char* target, int32_t size) {
  if (target == nullptr || size < 1) return 0;
  int32_t n = 0;
  if (source != nullptr) {
    for (; source[n] != 0 && n < size - 1; ++n) target[n] = WideCharToAnsi(source[n]);
  }
  target[n] = 0;
  return n;
}

WideString AnsiToWide(std::string_view source) {
  WideString out;
  out.reserve(source.size());
  for (char c : source) out.push_back(AnsiCharToWide(static_cast<unsigned char>(c)));
  return out;
}

std::string WideToAnsi(WideStringView source) {
  std::string out;
  out.reserve(source.size());
  for (WideChar w : source) out.push_back(WideCharToAnsi(w));
  return out;
}

std::vector<WideString> FindFiles(WideStringView pattern) {
  const platform_detail::FindPattern split = platform_detail::SplitFindPattern(pattern);
  if (split.wildcard.empty()) return {};
  std::string folder = split.hasFolder ? WideToUtf8(split.folder) : std::string(".");
  if (folder.empty()) folder = "/";
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  std::vector<WideString> names;
  // Closed however the listing ends: the names may run out of memory.
  const std::unique_ptr<DIR, int (*)(DIR*)> open(opendir(folder.c_str()), &closedir);
  DIR* dir = open.get();
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(Utf8ToWide(name));
  }
  return platform_detail::SelectMatches(std::move(names), split.wildcard);
}

namespace platform_detail {

void ShowSystemMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "motes", text ? text : "");
}

}  // namespace platform_detail
}  // namespace motes

#endif  // _WIN32
