/*
 * Finds, describes and removes the numbered frame files in a folder, keeping no state. Find turns
 * file names into numbers through FramePattern::Match, Outside and Ranges work on the numbers
 * alone, and Remove turns them back into names with FramePattern::Name. That round trip works
 * because Match accepts only the exact name that Name gives.
 */
#include "host/render/earlier_frames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace motes::host {

std::vector<int32_t> EarlierFrames::Find(const std::string& folder, const FramePattern& pattern) {
  std::vector<int32_t> frames;
  std::error_code ec;
  // The error_code forms do not throw for a folder that cannot be opened: the list is then empty.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    int32_t n = 0;
    std::error_code typeError;
    if (it->is_regular_file(typeError) && pattern.Match(it->path().filename().string(), &n)) frames.push_back(n);
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

std::vector<int32_t> EarlierFrames::Outside(const std::vector<int32_t>& frames, int32_t first, int32_t last) {
  std::vector<int32_t> outside;
  for (int32_t f : frames) {
    if (f < first || f > last) outside.push_back(f);
  }
  return outside;
}

std::string EarlierFrames::Ranges(const std::vector<int32_t>& frames) {
  std::string text;
  // Needs ascending numbers. Each turn takes one run, i to j: 3, 4, 5, 9 gives "3-5, 9".
  for (std::size_t i = 0; i < frames.size();) {
    std::size_t j = i;
    while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(frames[i]);
    if (j > i) text += "-" + std::to_string(frames[j]);
    i = j + 1;
  }
  return text;
}

bool EarlierFrames::Remove(const std::string& folder, const FramePattern& pattern, const std::vector<int32_t>& frames,
                           std::string* error) {
  for (int32_t f : frames) {
    const std::filesystem::path file = std::filesystem::path(folder) / pattern.Name(f);
    std::error_code ec;
    // A file already gone is no failure: remove then returns false with ec clear.
    if (!std::filesystem::remove(file, ec) && ec) {
      *error = file.string() + ": cannot remove the earlier frame (" + ec.message() + ")";
      return false;
    }
  }
  return true;
}

}  // namespace motes::host
