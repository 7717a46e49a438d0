// The platform layer outside Windows: Windows-1252 stands in for the ANSI
// code page, paths follow Windows rules, files are enumerated with opendir.
#ifndef _WIN32

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/platform.h"

namespace motes {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves
// undefined (they map to themselves, as Windows does).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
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

MessageBoxHandler gMessageBox = nullptr;

}  // namespace

std::size_t WideLength(const WideChar* text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

WideString WidenAscii(std::string_view ascii) {
  WideString out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<WideChar>(static_cast<unsigned char>(c)));
  return out;
}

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

std::string WideToUtf8(WideStringView source) {
  std::string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    uint32_t c = source[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < source.size() && source[i + 1] >= 0xDC00 &&
        source[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

WideString Utf8ToWide(std::string_view source) {
  WideString out;
  out.reserve(source.size());
  std::size_t i = 0;
  while (i < source.size()) {
    const auto b0 = static_cast<unsigned char>(source[i]);
    uint32_t c = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      return i + k < source.size() && (static_cast<unsigned char>(source[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<unsigned char>(source[i + k]) & 0x3Fu; };
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      c = ((b0 & 0x1Fu) << 6) | bits(1);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      c = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
      len = 3;
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      c = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      len = 4;
      if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<WideChar>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<WideChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<WideChar>(c));
    }
    i += len;
  }
  return out;
}

void CopyText(char* target, const char* source, int32_t size) {
  if (target == nullptr || size < 1) return;
  int32_t n = 0;
  if (source != nullptr) {
    for (; source[n] != 0 && n < size - 1; ++n) target[n] = source[n];
  }
  target[n] = 0;
}

void CopyText(WideChar* target, const WideChar* source, int32_t size) {
  if (target == nullptr || size < 1) return;
  int32_t n = 0;
  if (source != nullptr) {
    for (; source[n] != 0 && n < size - 1; ++n) target[n] = source[n];
  }
  target[n] = 0;
}

PathParts SplitPath(WideStringView path) {
  // The Windows C runtime's rules: a drive is the first two characters when
  // the second is a colon; the directory runs up to the last '\' or '/'
  // (both separate; a UNC "\\server\share\" prefix is just directory text);
  // the extension is the part from the last dot after that on.
  PathParts parts;
  auto isSep = [](WideChar c) { return c == u'\\' || c == u'/'; };
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = WideString(path.substr(0, 2));
    pos = 2;
  }
  std::size_t nameStart = pos;
  for (std::size_t i = pos; i < path.size(); ++i) {
    if (isSep(path[i])) nameStart = i + 1;
  }
  parts.directory = WideString(path.substr(pos, nameStart - pos));
  const WideStringView file = path.substr(nameStart);
  const std::size_t dot = file.rfind(u'.');
  if (dot == WideStringView::npos) {
    parts.name = WideString(file);
  } else {
    parts.name = WideString(file.substr(0, dot));
    parts.extension = WideString(file.substr(dot));
  }
  return parts;
}

namespace {

// Wildcards as Windows reads them: '*' any run of characters, '?' any one
// character; everything else, '[' and '\' included, stands for itself.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::vector<WideString> FindFiles(WideStringView pattern) {
  std::vector<WideString> found;
  const std::string utf8 = WideToUtf8(pattern);
  std::string folder = ".";
  std::string glob = utf8;
  const std::size_t slash = utf8.find_last_of("/\\");
  if (slash != std::string::npos) {
    folder = utf8.substr(0, slash);
    if (folder.empty()) folder = "/";
    glob = utf8.substr(slash + 1);
  }
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  if (glob.empty()) return found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesWildcard(glob, name)) continue;
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(Utf8ToWide(name));
  }
  closedir(dir);
  // readdir's order differs between file systems; sorted, a listing is the
  // same on every machine.
  std::sort(found.begin(), found.end());
  return found;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { gMessageBox = handler; }

void ShowMessageBox(const char* text, const char* caption) {
  if (gMessageBox != nullptr) {
    gMessageBox(text ? text : "", caption ? caption : "");
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "motes", text ? text : "");
}

}  // namespace motes

#endif  // _WIN32
