// What the platform files share: the portable halves of FindFiles and
// ShowMessageBox. Internal to platform/; the rest of the module uses
// platform/platform.h.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace motes::platform_detail {

// A FindFiles pattern split at its last '\\' or '/': the folder to list (no
// trailing separator; empty with hasFolder for the root) and the wildcard
// for the names in it.
struct FindPattern {
  WideString folder;
  WideString wildcard;
  bool hasFolder = false;
};
FindPattern SplitFindPattern(WideStringView pattern);

// Wildcards as Windows reads them: '*' any run of characters, '?' any one
// UTF-16 unit; everything else, '[' and '\\' included, stands for itself,
// case-sensitively.
bool MatchesWildcard(WideStringView wildcard, WideStringView name);

// Keeps the names that match and sorts them by character codes, so a listing
// is the same whatever order the file system keeps.
std::vector<WideString> SelectMatches(std::vector<WideString> names, WideStringView wildcard);

// The platform's own message box, used while no handler is installed.
void ShowSystemMessageBox(const char* text, const char* caption);

}  // namespace motes::platform_detail
