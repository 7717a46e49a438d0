// The API of `motes serve` over one LiveScene, apart from how requests
// arrive (the HTTP server hands each one over whole, and the fuzz target
// calls it directly):
//
//   GET  /api/scene          settings, objects, version, dirty, undo/redo
//   GET  /api/object?name=N  one object's fields, values, ranges and tracks
//   GET  /api/frame?n=F[&draft=D]  frame F as a PNG (D 2 or 4: a draft that
//                            many times smaller each way)
//   GET  /api/check          what motes check finds in the scene
//   GET  /api/catalogue      the types and presets new objects come from
//   GET  /api/media          the PNG images of the media folder
//   GET  /api/media/image?name=N  one of them
//   GET  /api/source         the text the page's text view edits
//   POST /api/field          {"object", "key", "value"}
//   POST /api/track          {"object", "track", "keys": [{"t", "v": [..]}]}
//   POST /api/undo, /api/redo  {}
//   POST /api/save           {} or {"replace": true} (write over a file on
//                            the disk that does not load)
//   POST /api/object/add     {"type"} or {"preset"}
//   POST /api/object/duplicate, /api/object/delete  {"object"}
//   POST /api/object/rename  {"object", "to"}
//   POST /api/object/move    {"object", "index"}
//   POST /api/sprites        {"object", "sprites": [{"imagePath": N}, ..]}
//   POST /api/points         {"object", "points": [{"x", "y"}, ..]}
//   POST /api/source         {"text"} (the whole scene, from the text view)
//   POST /api/keep           {"keep": "page" or "disk"} (a change of the
//                            file met unsaved edits)
//
// Answers are JSON (frames aside); a refused request answers
// {"error": message} with 400 (bad input), 404, 409 (the file changed on
// the disk; "unloadable" when it does not load) or 500, and changes
// nothing. Not thread-safe, like the scene.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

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
  // The object, list and whole-text edits; the summary answers, with
  // "selected" naming the object to show.
  ApiAnswer ObjectChange(const std::string& path, const nlohmann::json& body);

  LiveScene& scene_;
};

}  // namespace motes::host
