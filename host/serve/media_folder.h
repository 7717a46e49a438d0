// The images of the served scene's media folder, for the page's sprite
// picker: their names, and each one's bytes for its thumbnail. Only PNG
// files inside the folder are named or read, within bounds.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/serve/live_state.h"

namespace motes::host {

class MediaFolder {
 public:
  // At most this many names are listed, and an image read is at most this
  // large: a thumbnail must not make the server read a whole disk.
  static constexpr std::size_t kMaxNames = 1000;
  static constexpr int64_t kMaxImageBytes = int64_t{32} << 20;

  explicit MediaFolder(const LiveState& state) : state_(state) {}

  // {"folder": as written, "images": [names in order], "more": true when
  // cut at kMaxNames}.
  nlohmann::json List() const;
  // The bytes of one PNG of the folder (`name` as List gives it).
  bool Read(const std::string& name, std::string* bytes, ApiError* error) const;

 private:
  const LiveState& state_;
};

}  // namespace motes::host
