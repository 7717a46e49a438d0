/*
 * Answers the page's requests by turning paths, parameters and JSON bodies into calls on `scene_`,
 * and the results into JSON or PNG answers. Get serves the reads; Post checks the route and the
 * body once, then hands over to Field, Track, ObjectChange or Action. A successful change is
 * answered with a scene summary taken after it. Failed calls fill an ApiError, whose status and
 * message become the answer; Action alone sends the summary along with the error.
 */
#include "host/serve/preview_api.h"

#include <charconv>
#include <set>

namespace motes::host {
namespace {

using nlohmann::json;

// Written compactly, and marked "no-store" because the same path gives a different answer after
// the next edit.
ApiAnswer Json(int status, const json& body) {
  ApiAnswer answer;
  answer.status = status;
  // Replaced, not failed: an object name that is not UTF-8 is shown with
  // U+FFFD where its bad bytes are.
  answer.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

// The JSON object of a POST body; false (and the refusal set) when it is
// not one.
bool ParseBody(const std::string& contentType, const std::string& text, json* body, ApiAnswer* refusal) {
  // Only JSON: a form another site posts cannot send this type without
  // asking first.
  if (contentType.rfind("application/json", 0) != 0) {
    *refusal = PreviewApi::Refusal({400, "the request body must be JSON (Content-Type: application/json)"});
    return false;
  }
  // Nesting is refused while parsing, before anything that recurses over
  // the value (a copy, a dump into a message) can meet a deep one: the
  // deepest request, a track's keys, nests four levels.
  bool tooDeep = false;
  // Once set, `tooDeep` stays set, so every later event is refused as well and the parser builds
  // nothing further from them.
  const json::parser_callback_t depth = [&tooDeep](int level, json::parse_event_t, json&) {
    if (level > PreviewApi::kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  *body = json::parse(text, depth, false);
  // Tested before the general check below, so a body that is too deep gets its own message instead
  // of "not a JSON object".
  if (tooDeep) {
    *body = json();
    *refusal = PreviewApi::Refusal(
        {400, "the request body nests deeper than " + std::to_string(PreviewApi::kMaxJsonDepth) + " levels"});
    return false;
  }
  // Parsing runs without exceptions, so a syntax error shows up as a discarded value. Arrays and
  // plain values are refused too, which lets the handlers call `find` on the body and get members.
  if (body->is_discarded() || !body->is_object()) {
    *refusal = PreviewApi::Refusal({400, "the request body is not a JSON object"});
    return false;
  }
  return true;
}

// A missing member and one of another type get the same refusal. `value` is written only on
// success.
bool Text(const json& body, const char* name, std::string* value, ApiAnswer* refusal) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) {
    *refusal = PreviewApi::Refusal({400, std::string("the request needs \"") + name + "\" (text)"});
    return false;
  }
  *value = it->get<std::string>();
  return true;
}

// Null means the parameter is absent, which differs from present but empty. The pointer leads into
// `params` and lasts no longer than that map's entry.
const std::string* Param(const PreviewApi::Params& params, const char* name) {
  const auto it = params.find(name);
  return it == params.end() ? nullptr : &it->second;
}

// The page's name of the gesture a change belongs to (a drag): at most 32
// letters or digits, or none.
std::string Gesture(const json& body) {
  // An unfit gesture does not fail the request; the change simply belongs to none. "drag-7" and
  // the number 7 are taken, while "Drag 7" gives "" for its capital and its blank.
  const auto it = body.find("gesture");
  if (it == body.end()) return "";
  std::string text = it->is_string() ? it->get<std::string>() : it->is_number_integer() ? it->dump() : "";
  if (text.size() > 32 || text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
    return "";
  return text;
}

// The whole text has to be used up: "12" and "-3" pass, "12a" stops at the "a" and fails. The
// empty text needs its own test, since there the parser's stopping point would equal the end.
bool WholeNumber(const std::string* text, int32_t* value) {
  return text != nullptr && !text->empty() &&
         std::from_chars(text->data(), text->data() + text->size(), *value).ptr == text->data() + text->size();
}

}  // namespace

ApiAnswer PreviewApi::Refusal(const ApiError& error) { return Json(error.status, {{"error", error.message}}); }

ApiAnswer PreviewApi::Get(const std::string& path, const Params& params) {
  if (path == "/api/scene") return Json(200, scene_.Summary());
  if (path == "/api/check") return Json(200, scene_.Findings());
  if (path == "/api/object") {
    const std::string* name = Param(params, "name");
    if (name == nullptr) return Refusal({400, "which object? (?name=NAME)"});
    json view;
    ApiError error;
    if (!scene_.DescribeObject(*name, &view, &error)) return Refusal(error);
    return Json(200, view);
  }
  if (path == "/api/frame") {
    int32_t frame = 0;
    // A request without `draft` is rendered at 1. One that is given must be a whole number; which
    // values are served is left to Frame.
    int32_t draft = 1;
    if (!WholeNumber(Param(params, "n"), &frame)) return Refusal({400, "which frame? (?n= a whole number)"});
    if (Param(params, "draft") != nullptr && !WholeNumber(Param(params, "draft"), &draft)) {
      return Refusal({400, "a draft is 1, 2 or 4 (?draft=)"});
    }
    ApiAnswer answer;
    ApiError error;
    // Frame writes into the answer's body directly. On failure that answer is dropped and a
    // separate refusal is returned.
    if (!scene_.Frame(frame, draft, &answer.body, &error)) return Refusal(error);
    answer.contentType = "image/png";
    // The body is a bare PNG, so the frame, the draft and the scene version it belongs to travel
    // as headers.
    answer.headers = {{"Cache-Control", "no-store"},
                      {"X-Frame", std::to_string(frame)},
                      {"X-Draft", std::to_string(draft)},
                      {"X-Scene-Version", std::to_string(scene_.Version())}};
    return answer;
  }
  if (path == "/api/catalogue") return Json(200, scene_.Objects().Catalogue());
  if (path == "/api/media") return Json(200, scene_.Media().List());
  if (path == "/api/media/image") {
    const std::string* name = Param(params, "name");
    if (name == nullptr) return Refusal({400, "which image? (?name=NAME)"});
    ApiAnswer answer;
    ApiError error;
    // As with a frame, the bytes go straight into the body, and a failure answers with a new
    // refusal instead.
    if (!scene_.Media().Read(*name, &answer.body, &error)) return Refusal(error);
    answer.contentType = "image/png";
    answer.headers = {{"Cache-Control", "no-store"}};
    return answer;
  }
  if (path == "/api/source") {
    return Json(200, {{"text", scene_.SourceText()}, {"loads", scene_.FileLoads()}, {"version", scene_.Version()}});
  }
  return Refusal({404, "no such request: " + path});
}

ApiAnswer PreviewApi::Post(const std::string& path, const std::string& contentType, const std::string& text) {
  // Holds each path the code below dispatches. A new route has to be added here and given a
  // branch: missing here it gets a 404, and listed here without a branch it would fall through to
  // Action and be treated as a save.
  static const std::set<std::string> kRoutes = {"/api/field",
                                                "/api/track",
                                                "/api/undo",
                                                "/api/redo",
                                                "/api/save",
                                                "/api/object/add",
                                                "/api/object/duplicate",
                                                "/api/object/rename",
                                                "/api/object/delete",
                                                "/api/object/move",
                                                "/api/sprites",
                                                "/api/points",
                                                "/api/source",
                                                "/api/keep"};
  // Comes before the body is parsed, so an unknown path is a 404 whatever was sent with it.
  if (kRoutes.count(path) == 0) return Refusal({404, "no such request: " + path});
  json body;
  ApiAnswer refusal;
  if (!ParseBody(contentType, text, &body, &refusal)) return refusal;
  if (path == "/api/field") return Field(body);
  if (path == "/api/track") return Track(body);
  if (path.rfind("/api/object/", 0) == 0 || path == "/api/sprites" || path == "/api/points" || path == "/api/source" ||
      path == "/api/keep") {
    return ObjectChange(path, body);
  }
  // By now only undo, redo and save are left.
  return Action(path, body);
}

// Each branch reads its own members, makes one call and leaves the outcome in `done`. `selected`
// is the name the page should select afterwards; it stays empty for a delete, a new source text
// and a keep.
ApiAnswer PreviewApi::ObjectChange(const std::string& path, const json& body) {
  ObjectEdits& objects = scene_.Objects();
  std::string name, other, selected;
  ApiAnswer refusal;
  ApiError error;
  bool done = false;
  if (path == "/api/object/add") {
    const auto type = body.find("type");
    const auto preset = body.find("preset");
    const bool hasType = type != body.end() && type->is_string();
    const bool hasPreset = preset != body.end() && preset->is_string();
    // Equal flags mean both or neither were given, and each of the two is refused. A member that
    // is not text counts as not given.
    if (hasType == hasPreset) return Refusal({400, "the request needs \"type\" or \"preset\" (text)"});
    done = objects.Add(hasType ? type->get<std::string>() : "", hasPreset ? preset->get<std::string>() : "", &selected,
                       &error);
  } else if (path == "/api/source") {
    if (!Text(body, "text", &other, &refusal)) return refusal;
    done = objects.SetText(other, &error);
  } else if (path == "/api/keep") {
    if (!Text(body, "keep", &other, &refusal)) return refusal;
    if (other != "page" && other != "disk") return Refusal({400, "keep \"page\" or \"disk\""});
    done = scene_.Keep(other == "disk", &error);
  } else {
    if (!Text(body, "object", &name, &refusal)) return refusal;
    // The object itself stays selected unless a branch below says otherwise: a duplicate selects
    // the copy, a rename the new name, a delete nothing.
    selected = name;
    if (path == "/api/object/duplicate") {
      done = objects.Duplicate(name, &selected, &error);
    } else if (path == "/api/object/rename") {
      if (!Text(body, "to", &other, &refusal)) return refusal;
      done = objects.Rename(name, other, &error);
      selected = other;
    } else if (path == "/api/object/delete") {
      done = objects.Delete(name, &error);
      selected.clear();
    } else if (path == "/api/object/move") {
      const auto index = body.find("index");
      if (index == body.end() || !index->is_number_integer())
        return Refusal({400, "the request needs \"index\" (a whole number)"});
      // Only the JSON type is tested here; Move checks the range, since it knows how many objects
      // there are.
      done = objects.Move(name, index->get<int64_t>(), &error);
    } else {
      // The paths left at this point are sprites and points, so one test tells them apart. Only
      // points carry a gesture, as they can be dragged.
      const char* list = path == "/api/sprites" ? "sprites" : "points";
      const auto items = body.find(list);
      if (items == body.end()) return Refusal({400, std::string("the request needs \"") + list + "\""});
      done = path == "/api/sprites" ? objects.SetSprites(name, *items, &error)
                                    : objects.SetPoints(name, *items, &error, Gesture(body));
    }
  }
  // `selected` may already hold a new name when the edit was refused, so it is read only after
  // this test.
  if (!done) return Refusal(error);
  json answer = scene_.Summary();
  if (!selected.empty()) answer["selected"] = selected;
  return Json(200, answer);
}

ApiAnswer PreviewApi::Field(const json& body) {
  std::string object, key;
  ApiAnswer refusal;
  if (!Text(body, "object", &object, &refusal)) return refusal;
  ApiError error;
  // Two forms of request: `values` sets several fields at once and may belong to a gesture, while
  // `key` with `value` sets one field without a gesture. When `values` is present the other two
  // are not looked at.
  if (const auto values = body.find("values"); values != body.end()) {
    if (!scene_.SetFields(object, *values, &error, Gesture(body))) return Refusal(error);
    return Json(200, scene_.Summary());
  }
  if (!Text(body, "key", &key, &refusal)) return refusal;
  const auto value = body.find("value");
  if (value == body.end()) return Refusal({400, "the request needs \"value\""});
  if (!scene_.SetField(object, key, *value, &error)) return Refusal(error);
  return Json(200, scene_.Summary());
}

ApiAnswer PreviewApi::Track(const json& body) {
  std::string object, track;
  ApiAnswer refusal;
  // Stops at the first member that is missing, so the refusal names "object" before "track".
  if (!Text(body, "object", &object, &refusal) || !Text(body, "track", &track, &refusal)) return refusal;
  const auto keys = body.find("keys");
  if (keys == body.end()) return Refusal({400, "the request needs \"keys\""});
  ApiError error;
  if (!scene_.SetTrack(object, track, *keys, &error, Gesture(body))) return Refusal(error);
  return Json(200, scene_.Summary());
}

// Undo, redo and save answer with the summary even when they fail, with "error" added to it, so
// the page can show the message and the present state together.
ApiAnswer PreviewApi::Action(const std::string& path, const json& body) {
  ApiError error;
  json extra = json::object();
  bool done = false;
  if (path == "/api/undo") {
    done = scene_.Undo(&error);
  } else if (path == "/api/redo") {
    done = scene_.Redo(&error);
  } else {
    // {"replace": true} is the page's explicit choice to write over a file
    // on the disk that does not load.
    const auto replace = body.find("replace");
    bool unloadable = false;
    // Only a JSON true counts: 1 or "true" does not allow the overwrite. The test against `end`
    // has to come first, as there is no value to compare when the member is absent.
    done = scene_.Save(replace != body.end() && *replace == true, &error, &unloadable);
    // Sent only with a failed save, to tell a file that does not load from other failures.
    if (!done) extra["unloadable"] = unloadable;
  }
  json answer = scene_.Summary();
  if (!done) {
    answer["error"] = error.message;
    answer.update(extra);
  }
  return Json(done ? 200 : error.status, answer);
}

}  // namespace motes::host
