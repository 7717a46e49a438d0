/*
 * Looks up embedded files by exact, case-sensitive name in a linear scan, and picks media types by
 * name suffix.
 */
#include "host/serve/page_assets.h"

namespace motes::host {

const PageAsset* PageAssets::Find(std::string_view path) {
  if (path == "/") path = "/index.html";
  // The empty test comes first because path[0] needs a character.
  if (path.empty() || path[0] != '/') return nullptr;
  path.remove_prefix(1);
  for (std::size_t i = 0; i < kPageAssetCount; ++i) {
    if (path == kPageAssets[i].name) return &kPageAssets[i];
  }
  return nullptr;
}

const char* PageAssets::ContentType(std::string_view name) {
  auto ends = [name](std::string_view suffix) {
    // Without the size test, a name shorter than the suffix would wrap the subtraction and make
    // substr throw.
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

}  // namespace motes::host
