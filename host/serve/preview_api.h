// The API of `motes serve` over one LiveScene, apart from how requests
// arrive (the HTTP server hands each one over whole, and the fuzz target
// calls it directly):
//
//   GET  /api/scene          settings, objects, version, dirty, undo/redo
//   GET  /api/object?name=N  one object's fields, values, ranges and tracks
//   GET  /api/frame?n=F      frame F as a PNG
//   GET  /api/check          what motes check finds in the scene
//   POST /api/field          {"object", "key", "value"}
//   POST /api/track          {"object", "track", "keys": [{"t", "v": [..]}]}
//   POST /api/undo, /api/redo  {}
//   POST /api/save           {} or {"replace": true} (write over a file on
//                            the disk that does not load)
//
// Answers are JSON (frames aside); a refused request answers
// {"error": message} with 400 (bad input), 404, 409 (the file changed on
// the disk; "unloadable" when it does not load) or 500, and changes
// nothing. Not thread-safe, like the scene.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/serve/live_scene.h"

namespace motes::host {

struct ApiAnswer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class PreviewApi {
 public:
  // The query's parameters, by name.
  using Params = std::multimap<std::string, std::string>;
  // Levels of arrays and objects a request body may nest.
  static constexpr int kMaxJsonDepth = 16;

  explicit PreviewApi(LiveScene& scene) : scene_(scene) {}

  ApiAnswer Get(const std::string& path, const Params& params);
  // `contentType` as the request gave it; `body` whole.
  ApiAnswer Post(const std::string& path, const std::string& contentType, const std::string& body);

  // {"error": message} with the error's status.
  static ApiAnswer Refusal(const ApiError& error);

 private:
  ApiAnswer Field(const nlohmann::json& body);
  ApiAnswer Track(const nlohmann::json& body);
  ApiAnswer Action(const std::string& path, const nlohmann::json& body);

  LiveScene& scene_;
};

}  // namespace motes::host
