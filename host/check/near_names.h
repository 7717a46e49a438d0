// "Did you mean": the known name a misspelt one most likely stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace motes::host {

class NearNames {
 public:
  // The candidate closest to `name` when it is a likely slip: edit distance
  // (insert, delete, replace, or swap of two neighbours; letter case
  // ignored) of at most 1 for names of up to 4 characters, 2 up to 8 and 3
  // beyond. Ties go to the earlier candidate; empty when none is close.
  static std::string Nearest(std::string_view name, const std::vector<std::string>& candidates);
  // "; did you mean 'x'?" for the nearest candidate, or empty.
  static std::string Suggestion(std::string_view name, const std::vector<std::string>& candidates);
  // The edit distance described above.
  static int Distance(std::string_view a, std::string_view b);
};

}  // namespace motes::host
