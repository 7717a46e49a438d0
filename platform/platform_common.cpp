// The portable half of the platform layer: UTF-8, buffer copies, the path
// split with the Windows C runtime's rules and the wildcard matcher. Both
// platform files (platform_posix.cpp, platform_windows.cpp) build on it.
#include "platform/platform_common.h"

#include <algorithm>

namespace motes {
namespace {

constexpr WideChar kBackslash = 0x5C;
constexpr WideChar kSlash = 0x2F;
constexpr WideChar kColon = 0x3A;
constexpr WideChar kDot = 0x2E;
constexpr WideChar kStar = 0x2A;
constexpr WideChar kQuestion = 0x3F;

bool IsSeparator(WideChar c) { return c == kBackslash || c == kSlash; }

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
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
  // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : ascii) out.push_back(static_cast<WideChar>(static_cast<unsigned char>(c)));
  return out;
}

std::string WideToUtf8(WideStringView source) {
  std::string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    uint32_t c = source[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < source.size() && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
      // Each half of the pair carries ten bits. For D83D DE00 this is 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, and the extra step of i skips the second unit. A surrogate without its partner
      // falls to the next branch and becomes U+FFFD.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(source[i + 1]) - 0xDC00u);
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
    // These defaults serve a bad lead byte or a broken sequence: one U+FFFD is written and only
    // one byte is skipped, so a valid character right behind it is still decoded.
    uint32_t c = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      // The bounds test comes first, so a sequence cut off by the end of the text fails without a
      // read past it.
      return i + k < source.size() && (static_cast<unsigned char>(source[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<unsigned char>(source[i + k]) & 0x3Fu; };
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      // Leads 0xC0 and 0xC1 are shut out by the test above, since two bytes starting with them
      // could only spell values below 0x80.
      c = ((b0 & 0x1Fu) << 6) | bits(1);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      c = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
      len = 3;
      // The length is already 3 here, so a well-formed sequence with a forbidden value is replaced
      // as a whole: E0 80 80 (overlong) and ED A0 80 (surrogate D800) each give a single U+FFFD.
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      c = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      len = 4;
      if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
    }
    if (c >= 0x10000) {
      // The reverse of the pairing in WideToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper ten
      // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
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
    // The limit leaves room for the terminator: with size 4, "abcdef" is copied as "abc" and a
    // zero.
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
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == kColon) {
    parts.drive = WideString(path.substr(0, 2));
    pos = 2;
  }
  // For C:\fx\a.b.png the scan starts at 2 and ends with nameStart at 6, giving the directory
  // \fx\, the name a.b and the extension .png. Without a separator nameStart stays at pos and the
  // directory is empty.
  std::size_t nameStart = pos;
  for (std::size_t i = pos; i < path.size(); ++i) {
    if (IsSeparator(path[i])) nameStart = i + 1;
  }
  parts.directory = WideString(path.substr(pos, nameStart - pos));
  const WideStringView file = path.substr(nameStart);
  // Only the last component is searched, so a dot in a folder name cannot start the extension. A
  // file such as .cfg is all extension and has an empty name.
  const std::size_t dot = file.rfind(kDot);
  if (dot == WideStringView::npos) {
    parts.name = WideString(file);
  } else {
    parts.name = WideString(file.substr(0, dot));
    parts.extension = WideString(file.substr(dot));
  }
  return parts;
}

// Setting null brings the system message box back.
void SetMessageBoxHandler(MessageBoxHandler handler) { gMessageBox = handler; }

void ShowMessageBox(const char* text, const char* caption) {
  if (gMessageBox != nullptr) {
    // An installed handler gets empty strings in place of nulls, while the system box is passed
    // the nulls and picks its own defaults.
    gMessageBox(text ? text : "", caption ? caption : "");
    return;
  }
  platform_detail::ShowSystemMessageBox(text, caption);
}

namespace platform_detail {

FindPattern SplitFindPattern(WideStringView pattern) {
  FindPattern split;
  std::size_t last = WideStringView::npos;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (IsSeparator(pattern[i])) last = i;
  }
  if (last == WideStringView::npos) {
    split.wildcard = WideString(pattern);
    return split;
  }
  split.hasFolder = true;
  split.folder = WideString(pattern.substr(0, last));
  split.wildcard = WideString(pattern.substr(last + 1));
  return split;
}

bool MatchesWildcard(WideStringView wildcard, WideStringView name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = WideStringView::npos, starN = 0;
  while (n < name.size()) {
    if (p < wildcard.size() && (wildcard[p] == kQuestion || wildcard[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < wildcard.size() && wildcard[p] == kStar) {
      starP = p++;
      starN = n;
    } else if (starP != WideStringView::npos) {
      // On a mismatch the last star takes one more unit of the name and matching resumes right
      // behind it. With *ab against aab, the star first takes nothing, b fails against the second
      // a, and after the star has taken one unit the rest matches. With no star to fall back on,
      // the name is rejected.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < wildcard.size() && wildcard[p] == kStar) ++p;
  // The name is used up here. Stars left over may stand for nothing, so a* accepts a; any other
  // rest, as in ab against a, means the name is too short.
  return p == wildcard.size();
}

std::vector<WideString> SelectMatches(std::vector<WideString> names, WideStringView wildcard) {
  std::erase_if(names, [&](const WideString& name) { return !MatchesWildcard(wildcard, name); });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform_detail
}  // namespace motes
