// The page `motes serve` shows and its script and style, compiled into the
// program from host/serve/page/ (the build embeds every file of that
// folder), so the server needs no file beside it and nothing is fetched.
#pragma once

#include <cstddef>
#include <string_view>

namespace motes::host {

struct PageAsset {
  const char* name;  // "index.html", "app.js"
  const unsigned char* data;
  std::size_t size;
};

class PageAssets {
 public:
  // The file a request path names ("/" is index.html), or null.
  static const PageAsset* Find(std::string_view path);
  // The media type of a file name, by its extension.
  static const char* ContentType(std::string_view name);
};

// Written by the build (scripts/embed-page.cmake).
extern const PageAsset kPageAssets[];
extern const std::size_t kPageAssetCount;

}  // namespace motes::host
