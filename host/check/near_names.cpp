/*
 * Finds the known name closest to a misspelt one and phrases it as a hint. Suggestion wraps the
 * result of Nearest, which scores candidates with Distance and drops those too far off for their
 * length. Nothing is kept between calls.
 */
#include "host/check/near_names.h"

#include <algorithm>
#include <cctype>

namespace motes::host {
namespace {

// The unsigned char step is needed because std::tolower is undefined for negative values other
// than EOF.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

int Allowed(std::size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

}  // namespace

int NearNames::Distance(std::string_view a, std::string_view b) {
  // Optimal string alignment distance over three rows.
  const std::size_t n = a.size(), m = b.size();
  std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows: before takes row i - 1, previous takes row i, and current gets the oldest
    // one to overwrite.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[m];
}

std::string NearNames::Nearest(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  int bestDistance = 0;
  for (const std::string& c : candidates) {
    // Only an exact match is skipped; "Size" against "size" has distance 0 and is still offered.
    if (c == name) continue;
    const int d = Distance(name, c);
    // The second test rejects names with nothing in common: "a" against "b" is within the limit of
    // 1, but 1 is also the whole length.
    if (d > Allowed(std::max(name.size(), c.size())) || d >= static_cast<int>(std::max(name.size(), c.size()))) {
      continue;
    }
    if (best == nullptr || d < bestDistance) {
      best = &c;
      bestDistance = d;
    }
  }
  return best != nullptr ? *best : std::string();
}

std::string NearNames::Suggestion(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string nearest = Nearest(name, candidates);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

}  // namespace motes::host
