/*
 * Holds one scene file as a live copy in memory and lets a page view, edit, undo, save and reload
 * it. The text the objects save is the record everything else hangs on: edits compare it before
 * and after, undo and redo load it into a fresh copy, and saving writes it out. Open must succeed
 * first, since the other calls read the live copy it installs. Edits go from SetField or SetTrack
 * through Change to the objects themselves, while Restore and ReloadFrom build a complete copy
 * beside the live one and swap it in. Each of these raises the version number, which tells the
 * cached frame, parsed text and findings that they are out of date.
 */
#include "host/serve/live_scene.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/check/key_descriptions.h"
#include "host/check/scene_checker.h"
#include "host/io/errno_text.h"
#include "host/io/input_file.h"
#include "host/io/output_file.h"
#include "host/scene/pugi_dom.h"
#include "host/serve/frame_encoder.h"
#include "host/serve/slider_ranges.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/keys.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

using nlohmann::json;

// Keys beyond this many in one track are refused: no track of an animator's
// needs a thousand keys, and a request must not make the replay unbounded.
constexpr std::size_t kMaxTrackKeys = 1024;
// The file-name buffers of the module hold 259 characters.
constexpr std::size_t kMaxFileName = 259;

// Travels through Change's untyped argument to ApplyField. The object pointer points into the live
// scene, so it must not be used once Install has replaced that scene.
struct FieldChange {
  const SceneObject* object;
  std::string key;
  FieldKind kind;
  json value;
};

// The same arrangement for ApplyTrack: each key is its time and then its floats, already checked
// by SetTrack.
struct TrackChange {
  const SceneObject* object;
  std::string track;
  std::vector<std::pair<float, std::vector<float>>> keys;
};

// An object has either a shape or an effect; with no shape, the effect is used without a further
// check.
EditableObject* EditableOf(const SceneObject& object) {
  return object.shape != nullptr ? object.shape->GetEditable() : object.effect->GetEditable();
}

// A temporary editor lists the fields and is destroyed before the return. The descriptions are
// copied but their key texts are not, so those texts have to outlive the editor. An object without
// an editor has no fields, and so nothing to set.
std::vector<FieldDescription> FieldsOf(const SceneObject& object) {
  std::vector<FieldDescription> fields;
  EditorCompanion* editor =
      object.shape != nullptr ? object.shape->CreateEditor(nullptr) : object.effect->CreateEditor(nullptr);
  if (editor == nullptr) return fields;
  for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
    const FieldDescription* f = editor->GetField(i);
    if (f != nullptr && f->key != nullptr) fields.push_back(*f);
  }
  editor->Destroy();
  return fields;
}

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kFloatField:
      return "number";
    case FieldKind::kIntegerField:
      return "integer";
    case FieldKind::kCountField:
      return "count";
    case FieldKind::kFlagField:
      return "flag";
    case FieldKind::kByteField:
      return "byte";
    case FieldKind::kTextField:
      return "text";
    case FieldKind::kTrackField:
      return "track";
  }
  return "unknown";
}

// The command that sets a text field (the fields themselves are read-only
// texts); null for a text the page cannot set.
const char* TextCommand(const std::string& key) {
  if (key == kFileName) return kSetFileNameWide;
  if (key == kSequencePath) return kLoadSequenceWide;
  return nullptr;
}

// A file name the page may give an object: relative to the media folder
// and inside it, so that a request can make the objects read no other
// file on the machine. Empty when it is fine, else why not.
std::string FileNameProblem(const std::string& name) {
  // Counts bytes, not characters. In UTF-8 a character takes at least one byte, so a name that
  // passes is never over the limit in characters, though one with accents may be refused earlier.
  if (name.size() > kMaxFileName) return "a file name of at most 259 characters";
  // The bytes must be unsigned: as signed chars, the bytes of a non-ASCII letter could be negative
  // and be refused as control characters.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return "a file name without control characters";
  }
  if (name.empty()) return "";
  // Catches both kinds of slash and a drive prefix such as "C:", whatever platform this runs on.
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
    return "a file name relative to the scene's media folder, not an absolute path";
  }
  // Walks the parts between slashes of either kind and compares each one whole: "a/../b" is
  // refused at its second part, while "a..b/c" passes. The loop ends because the last part sets
  // start to one past the size.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return "a file name inside the scene's media folder (no '..')";
    start = end + 1;
  }
  return "";
}

// A number only if strtod consumes the whole text: "12" gives 12, while "12px" and an empty text
// stay text. So do "inf" and "nan", which JSON has no number for.
json NumberOrText(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end != text && *end == '\0' && std::isfinite(v)) return v;
  return text;
}

}  // namespace

// Size and modification time alone would miss some changes. A file renamed over this one has
// another inode, and a rewrite that puts the old modification time back still moves the change
// time.
bool LiveScene::DiskStamp::operator==(const DiskStamp& o) const {
  return present == o.present && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

LiveScene::LiveScene(const ModuleLoader& module, std::string path, int64_t imageBudget)
    : module_(module), path_(std::move(path)), imageBudget_(imageBudget), catalog_(module) {}

LiveScene::~LiveScene() = default;

// Puts together a complete copy without touching the live one, and fills `loaded` only on success,
// so a caller can fail and keep its scene. The order matters: the budget is set before the load
// runs, and the seeker comes last because it is given the scene, the host, the renderer and the
// checkpoints.
bool LiveScene::Build(const std::string& text, std::unique_ptr<Loaded>* loaded, std::string* error) const {
  auto next = std::make_unique<Loaded>();
  next->host = std::make_unique<RenderHost>();
  next->host->SetImageMemoryBudget(imageBudget_);
  next->scene = std::make_unique<Scene>(module_, *next->host);
  Diagnostic problem;
  if (!next->scene->LoadText(text, path_, &problem)) {
    *error = problem.Format();
    return false;
  }
  next->renderer = std::make_unique<Renderer>(*next->scene, *next->host);
  if (!next->renderer->Prepare()) {
    *error = path_ + ": cannot build the background";
    return false;
  }
  next->checkpoints = std::make_unique<CheckpointStore>();
  next->seeker = std::make_unique<Seeker>(*next->scene, *next->host, *next->renderer, next->checkpoints.get());
  *loaded = std::move(next);
  return true;
}

// Destroys the previous copy, so pointers to its objects are dead afterwards. The new copy brings
// its own seeker and checkpoints, which is why nothing is invalidated here as it is in Change.
void LiveScene::Install(std::unique_ptr<Loaded> loaded, const std::string& text) {
  live_ = std::move(loaded);
  text_ = text;
  ++version_;
}

bool LiveScene::ReadDisk(std::string* bytes, std::string* error) const {
  InputFile file;
  std::string why;
  if (!file.Open(path_, &why) || !file.ReadAll(bytes, XmlDocument::kMaxFileBytes, &why)) {
    *error = path_ + ": " + why;
    return false;
  }
  return true;
}

LiveScene::DiskStamp LiveScene::Stamp() const {
  DiskStamp stamp;
  struct stat st {};
  // Any failure of stat ends here, not only a missing file.
  if (::stat(path_.c_str(), &st) != 0) return stamp;
  stamp.present = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

bool LiveScene::Open(std::string* error) {
  // The stamp is taken before the read. If the file is written in between, the stamp is older than
  // the bytes and the next DiskChanged looks again; the other way round, that write would go
  // unnoticed.
  diskStamp_ = Stamp();
  std::string bytes;
  if (!ReadDisk(&bytes, error)) return false;
  std::unique_ptr<Loaded> loaded;
  if (!Build(bytes, &loaded, error)) return false;
  diskBytes_ = bytes;
  // The objects' own save, not the file's bytes, becomes both the live and the saved text. A file
  // that is merely formatted differently therefore does not count as edited. It has to be taken
  // before Install, which moves the copy away.
  const std::string text = loaded->scene->Save();
  Install(std::move(loaded), text);
  savedText_ = text_;
  return true;
}

json LiveScene::Summary() const {
  const SceneSettings& s = Settings();
  json objects = json::array();
  for (const SceneObject& o : live_->scene->Objects()) {
    json object = {{"name", o.name}, {"type", o.type}, {"family", o.effect != nullptr ? "effect" : "shape"}};
    if (o.effect != nullptr) object["shape"] = o.shapeName;
    objects.push_back(std::move(object));
  }
  return {
      {"file", std::filesystem::path(path_).filename().string()},
      {"width", s.width},
      {"height", s.height},
      {"frameRate", s.frameRate},
      {"start", s.start},
      {"end", s.end},
      {"version", version_},
      {"dirty", Dirty()},
      {"canUndo", history_.CanUndo()},
      {"canRedo", history_.CanRedo()},
      {"diskProblem", diskProblem_},
      {"imageProblems", ImageProblems()},
      {"objects", std::move(objects)},
  };
}

json LiveScene::ImageProblems() const {
  // An image an object asked for and did not get (a file name typed on the
  // page that names no image): named, as a render would name it.
  json problems = json::array();
  for (const RenderHost::FailedLoad& f : live_->host->FailedLoads()) {
    std::string text = "image '" + f.name + "'";
    if (!f.path.empty()) text += " (" + f.path + ")";
    text += ": " + f.reason;
    // The same image failing for the same reason more than once gives one line.
    if (std::find(problems.begin(), problems.end(), text) == problems.end()) problems.push_back(text);
  }
  return problems;
}

// The pointer belongs to the live scene and lasts until the next Install. If names repeat, the
// first object wins.
const SceneObject* LiveScene::FindObject(const std::string& name, ApiError* error) const {
  for (const SceneObject& o : live_->scene->Objects()) {
    if (o.name == name) return &o;
  }
  *error = {400, "no object named '" + name + "' in the scene"};
  return nullptr;
}

// Parses the saved text once per version, so whoever changes `text_` must also raise `version_` or
// this returns old elements. The node points into `parsed_` and dies with the next parse. An
// unknown name gives an empty node, which pugixml reads as having no children.
pugi::xml_node LiveScene::SavedElement(const std::string& name) {
  if (parsedVersion_ != version_) {
    parsed_.load_string(text_.c_str());
    parsedVersion_ = version_;
  }
  for (pugi::xml_node n : parsed_.document_element().children("object")) {
    if (name == n.attribute("name").value()) return n;
  }
  return {};
}

// Merges several sources for each field: the editor's list says which fields exist, the saved text
// gives the values, and the key descriptions and slider ranges add meaning, units and limits.
bool LiveScene::DescribeObject(const std::string& name, json* view, ApiError* error) {
  const SceneObject* object = FindObject(name, error);
  if (object == nullptr) return false;
  const pugi::xml_node saved = SavedElement(name);
  json fields = json::array();
  for (const FieldDescription& f : FieldsOf(*object)) {
    json field = {{"key", f.key}, {"kind", KindName(f.kind)}};
    if (f.kind == FieldKind::kTrackField) {
      const TrackDescription* track = KeyDescriptions::Track(object->type, f.key);
      // For a track, the default value holds the number of floats in a key, not a value. SetTrack
      // reads it the same way.
      field["floats"] = static_cast<int>(f.defaultValue);
      field["overLife"] = track != nullptr && track->overLife;
      if (track != nullptr) {
        field["meaning"] = track->meaning;
        field["value"] = track->value;
      }
      json keys = json::array();
      for (pugi::xml_node key : saved.child(f.key).children("key")) {
        json values = json::array();
        double t = 0;
        // Every attribute but the time is one float of the key, in the order written: a time of
        // 0.5 followed by attributes 1 and 2 gives t 0.5 and v [1, 2]. A key without a time reads
        // as 0.
        for (pugi::xml_attribute a : key.attributes()) {
          if (std::strcmp(a.name(), "t") == 0) {
            t = a.as_double();
          } else {
            values.push_back(a.as_double());
          }
        }
        keys.push_back({{"t", t}, {"v", std::move(values)}});
      }
      field["keys"] = std::move(keys);
      fields.push_back(std::move(field));
      continue;
    }
    // The value as the object saved it: the base value a user edits, where
    // reading the property would give the value a track scaled.
    std::string element;
    // The first child element carrying the attribute wins. Its name is kept because the
    // description lookup further down needs it.
    for (pugi::xml_node child : saved.children()) {
      if (pugi::xml_attribute a = child.attribute(f.key)) {
        element = child.name();
        // Text fields skip the number test, so a file named "12" stays a text.
        field["value"] = f.kind == FieldKind::kTextField ? json(a.value()) : NumberOrText(a.value());
        break;
      }
    }
    if (!field.contains("value")) {
      float slot = 0;
      std::memset(&slot, 0, sizeof slot);
      // The saved text has no such attribute, so the live property is asked, and the field's
      // default is the last resort.
      if (f.kind != FieldKind::kTextField && EditableOf(*object)->GetProperty(f.key, &slot)) {
        uint32_t bits = 0;
        std::memcpy(&bits, &slot, sizeof bits);
        // A flag's slot holds integer bits, not a float: a set flag has the bits 1, which read as
        // a float would be about 1.4e-45. A byte uses just the low eight bits. The other kinds are
        // real floats.
        field["value"] = f.kind == FieldKind::kFlagField   ? json(bits)
                         : f.kind == FieldKind::kByteField ? json(bits & 0xffu)
                                                           : json(slot);
      } else {
        field["value"] = f.kind == FieldKind::kTextField ? json("") : json(f.defaultValue);
      }
    }
    if (f.kind == FieldKind::kTextField) {
      // Asks the same function ApplyField uses, so the page offers exactly the texts an edit would
      // accept.
      field["settable"] = TextCommand(f.key) != nullptr;
    } else if (f.kind != FieldKind::kFlagField) {
      const SliderRange range = SliderRanges::For(object->type, f.key, f.kind, f.defaultValue);
      field["min"] = range.min;
      field["max"] = range.max;
      field["step"] = range.step;
    }
    field["default"] = f.defaultValue;
    if (const KeyDescription* row = KeyDescriptions::Attribute(object->type, element, f.key)) {
      field["unit"] = row->unit;
      field["meaning"] = row->meaning;
    }
    fields.push_back(std::move(field));
  }
  json sprites = json::array();
  for (pugi::xml_node reference : saved.children(kFileReference)) {
    const char* resource = reference.attribute(kResourceName).value();
    // A built-in resource takes precedence over an image path. A missing attribute reads as an
    // empty text, never null, so looking at its first character is fine.
    sprites.push_back(*resource != '\0' ? std::string("built-in ") + resource
                                        : std::string(reference.attribute(kImagePath).value()));
  }
  *view = {{"name", object->name}, {"type", object->type}, {"family", object->effect ? "effect" : "shape"},
           {"fields", std::move(fields)}, {"sprites", std::move(sprites)}, {"version", version_}};
  if (object->effect != nullptr) (*view)["shape"] = object->shapeName;
  return true;
}

bool LiveScene::Frame(int32_t frame, std::string* png, ApiError* error) {
  const SceneSettings& s = Settings();
  if (frame < s.start || frame > s.end) {
    *error = {400, "frame " + std::to_string(frame) + " is not within the scene's frames " + std::to_string(s.start) +
                       "-" + std::to_string(s.end)};
    return false;
  }
  // One encoded frame is kept. It serves again only while both the frame number and the version
  // match, so an edit, undo, reload or save makes the next request render.
  if (frameShown_ == frame && frameVersion_ == version_ && !framePng_.empty()) {
    *png = framePng_;
    return true;
  }
  live_->seeker->Render(frame);
  ++framesRendered_;
  std::string why;
  if (!FrameEncoder::Encode(live_->host->Frame(), &framePng_, &why)) {
    // The encoder writes straight into the cached PNG, so after a failure the cache must not pass
    // for the frame it held before.
    frameShown_ = -1;
    *error = {500, why};
    return false;
  }
  frameShown_ = frame;
  frameVersion_ = version_;
  *png = framePng_;
  return true;
}

// Runs an edit as one step: apply it, save the objects to text and compare with the text from
// before. The function pointer and untyped argument let field and track edits share this. Since
// the objects are edited in place, the seeker and checkpoints survive and have to be reset here.
bool LiveScene::Change(const std::string& what, bool (*change)(LiveScene&, const void*, ApiError*),
                       const void* argument, ApiError* error) {
  const std::string before = text_;
  if (!change(*this, argument, error)) {
    // A change refused part way (a track half replaced) is undone by
    // loading the text from before it.
    if (live_->scene->Save() != before) {
      // Restoring may fail with a message of its own, but the caller should get the reason the
      // edit was refused. After a restore the objects are new ones, so the argument's object
      // pointer must not be used again.
      ApiError ignored;
      Restore(before, &ignored);
    }
    return false;
  }
  const std::string after = live_->scene->Save();
  // An edit that leaves the saved text as it was adds no undo step and keeps the version, so the
  // cached frame still serves.
  if (after == before) return true;
  history_.Record(before, after, what);
  text_ = after;
  ++version_;
  // The objects changed: where they stand and every checkpoint are stale.
  live_->seeker->Invalidate();
  live_->checkpoints->Clear();
  return true;
}

// Turns the JSON value into the four-byte slot SetProperty reads, in the form the field's kind
// needs, and checks it before the object sees it.
bool LiveScene::ApplyField(LiveScene&, const void* argument, ApiError* error) {
  const auto& c = *static_cast<const FieldChange*>(argument);
  EditableObject* editable = EditableOf(*c.object);
  const std::string where = "'" + c.object->name + "' " + c.key;
  float slot = 0;
  uint32_t bits = 0;
  const json& v = c.value;
  switch (c.kind) {
    case FieldKind::kFloatField:
    case FieldKind::kIntegerField:
    case FieldKind::kCountField: {
      if (!v.is_number()) {
        *error = {400, where + " takes a number"};
        return false;
      }
      const double d = v.get<double>();
      // The float limit lies just below the largest float, about 3.4028e38, so the cast cannot
      // overflow. Integer and count fields travel as floats too, which hold every whole number
      // exactly up to 16777216.
      const double limit = c.kind == FieldKind::kFloatField ? 3.4e38 : 2147483647.0;
      if (!std::isfinite(d) || std::fabs(d) > limit) {
        *error = {400, where + " takes a number within range"};
        return false;
      }
      slot = static_cast<float>(d);
      break;
    }
    case FieldKind::kFlagField:
      if (v.is_boolean()) {
        bits = v.get<bool>() ? 1 : 0;
      } else if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
        bits = static_cast<uint32_t>(v.get<int64_t>());
      } else {
        *error = {400, where + " is a flag: true or false"};
        return false;
      }
      // Copies the bits instead of converting, so the slot holds the integer 1 and not 1.0.
      // DescribeObject reads it back the same way.
      std::memcpy(&slot, &bits, sizeof slot);
      break;
    case FieldKind::kByteField: {
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255) {
        *error = {400, where + " takes a whole number from 0 to 255"};
        return false;
      }
      const auto byte = static_cast<uint8_t>(v.get<int64_t>());
      // Fills the first byte in memory and leaves the others at zero. On a little-endian machine
      // that is the low byte DescribeObject masks out.
      std::memcpy(&slot, &byte, 1);
      break;
    }
    case FieldKind::kTextField: {
      const char* command = TextCommand(c.key);
      if (command == nullptr) {
        *error = {400, where + " cannot be set"};
        return false;
      }
      if (!v.is_string()) {
        *error = {400, where + " takes a file name (text)"};
        return false;
      }
      const std::string name = v.get<std::string>();
      const std::string problem = FileNameProblem(name);
      if (!problem.empty()) {
        *error = {400, where + " takes " + problem};
        return false;
      }
      // Texts are set by command, not through the slot, so this case returns by itself and never
      // reaches SetProperty below.
      WideString wide = Utf8ToWide(name);
      if (editable->DoCommand(command, wide.data()) != 1) {
        *error = {400, where + ": the object refused the name"};
        return false;
      }
      return true;
    }
    case FieldKind::kTrackField:
      *error = {400, where + " is a track: set its keys through /api/track"};
      return false;
  }
  if (!editable->SetProperty(c.key.c_str(), &slot)) {
    *error = {400, where + ": the object refused the value"};
    return false;
  }
  return true;
}

bool LiveScene::SetField(const std::string& object, const std::string& key, const json& value, ApiError* error) {
  const SceneObject* o = FindObject(object, error);
  if (o == nullptr) return false;
  // The field list gives the kind that ApplyField checks against, and it is also what turns away
  // unknown keys.
  for (const FieldDescription& f : FieldsOf(*o)) {
    if (key == f.key) {
      const FieldChange change{o, key, f.kind, value};
      return Change(object + "/" + key, &LiveScene::ApplyField, &change, error);
    }
  }
  *error = {400, o->type + " '" + object + "' has no field '" + key + "'"};
  return false;
}

// Replaces the whole track: clear, then insert. A refused key leaves the track half filled, and
// Change repairs that by loading the text from before.
bool LiveScene::ApplyTrack(LiveScene&, const void* argument, ApiError* error) {
  const auto& c = *static_cast<const TrackChange*>(argument);
  EditableObject* editable = EditableOf(*c.object);
  if (editable->ClearKeys(c.track.c_str()) != 1) {
    *error = {500, "'" + c.object->name + "' " + c.track + ": the object did not clear the track"};
    return false;
  }
  for (const auto& [t, v] : c.keys) {
    // Only a pointer is passed, without a length, so each key must hold as many floats as the
    // track takes. SetTrack makes sure of that.
    if (editable->InsertKey(c.track.c_str(), t, v.data()) != 1) {
      *error = {400, "'" + c.object->name + "' " + c.track + ": the object refused a key"};
      return false;
    }
  }
  // Runs after the last insert so that the tangents are worked out from the full set of keys.
  if (c.object->shape != nullptr && c.track == kPositionTrack) c.object->shape->RecomputeTangents();
  return true;
}

// Checks every key before Change starts, so a malformed request never touches the objects.
bool LiveScene::SetTrack(const std::string& object, const std::string& track, const json& keys, ApiError* error) {
  const SceneObject* o = FindObject(object, error);
  if (o == nullptr) return false;
  int floats = 0;
  for (const FieldDescription& f : FieldsOf(*o)) {
    if (track == f.key && f.kind == FieldKind::kTrackField) floats = static_cast<int>(f.defaultValue);
  }
  const std::string where = "'" + object + "' " + track;
  // Zero means no track of that name was found, since `floats` starts there; counts above six are
  // turned away with the same message.
  if (floats < 1 || floats > 6) {
    *error = {400, o->type + " '" + object + "' has no track '" + track + "'"};
    return false;
  }
  // An empty array is accepted and leaves the track without keys.
  if (!keys.is_array() || keys.size() > kMaxTrackKeys) {
    *error = {400, where + " takes an array of at most 1024 keys"};
    return false;
  }
  const TrackDescription* description = KeyDescriptions::Track(o->type, track);
  const bool overLife = description != nullptr && description->overLife;
  // Colour tracks (four floats a key: red, green, blue, alpha) take bytes.
  const bool colour = floats == 4;
  TrackChange change{o, track, {}};
  for (const json& key : keys) {
    // The order of the tests matters: reading a missing member of a const JSON object is
    // undefined, so `contains` has to come before each access.
    if (!key.is_object() || !key.contains("t") || !key["t"].is_number() || !key.contains("v") ||
        !key["v"].is_array() || key["v"].size() != static_cast<std::size_t>(floats)) {
      *error = {400, where + ": every key is {\"t\": time, \"v\": [" + std::to_string(floats) + " numbers]}"};
      return false;
    }
    const double t = key["t"].get<double>();
    // Over-life tracks take times from 0 to 1, both included; others take up to a million either
    // way. A track without a description counts as one of the others.
    if (!std::isfinite(t) || (overLife && (t < 0 || t > 1)) || std::fabs(t) > 1e6) {
      *error = {400, where + ": key time " + key["t"].dump() +
                         (overLife ? " is not within 0 to 1 of the life" : " is out of range")};
      return false;
    }
    std::vector<float> values;
    for (const json& v : key["v"]) {
      // For a four-float track 255 passes and 256 is refused. Other tracks only need a finite
      // number that fits a float.
      if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 3.4e38 ||
          (colour && (v.get<double>() < 0 || v.get<double>() > 255))) {
        *error = {400, where + ": key value " + v.dump() + (colour ? " is not a colour byte 0 to 255" : " is not a number")};
        return false;
      }
      values.push_back(static_cast<float>(v.get<double>()));
    }
    change.keys.emplace_back(static_cast<float>(t), std::move(values));
  }
  return Change(object + "/" + track, &LiveScene::ApplyTrack, &change, error);
}

// Installs the text exactly as given, without saving the objects again, so it matches its undo
// step letter for letter. The saved text is left alone: undoing back to it makes the scene clean
// again.
bool LiveScene::Restore(const std::string& text, ApiError* error) {
  std::unique_ptr<Loaded> loaded;
  std::string why;
  if (!Build(text, &loaded, &why)) {
    *error = {500, why};
    return false;
  }
  Install(std::move(loaded), text);
  return true;
}

bool LiveScene::Undo(ApiError* error) {
  std::string text;
  if (!history_.CanUndo()) {
    *error = {400, "nothing to undo"};
    return false;
  }
  // The history moves first because that is what yields the text. If the text then fails to load,
  // the opposite move puts the history back in line with the scene still shown. Redo does the same
  // in mirror image.
  history_.Undo(&text);
  if (!Restore(text, error)) {
    history_.Redo(&text);
    return false;
  }
  return true;
}

bool LiveScene::Redo(ApiError* error) {
  std::string text;
  if (!history_.CanRedo()) {
    *error = {400, "nothing to redo"};
    return false;
  }
  history_.Redo(&text);
  if (!Restore(text, error)) {
    history_.Undo(&text);
    return false;
  }
  return true;
}

// True only when the file holds bytes not seen before; the caller then passes them to ReloadFrom.
// The stamp is compared first, so an untouched file costs one stat and no read.
bool LiveScene::DiskChanged(std::string* bytes) {
  const DiskStamp now = Stamp();
  if (now == diskStamp_) return false;
  std::string why;
  if (!now.present || !ReadDisk(bytes, &why)) {
    // Gone or unreadable (an editor between writing and renaming): the
    // scene stays; Save writes the file again.
    const std::string problem = now.present ? why : path_ + ": the file is gone; Save writes it again";
    // Remembering the stamp even on failure keeps the same problem from being read again on every
    // check, and the version rises only when the message differs.
    diskStamp_ = now;
    if (problem != diskProblem_) {
      diskProblem_ = problem;
      ++version_;
    }
    return false;
  }
  diskStamp_ = now;
  // New stamp but the same bytes, as when a file is touched: nothing is loaded, so unsaved edits
  // stay.
  if (*bytes == diskBytes_) {
    if (!diskProblem_.empty()) {
      diskProblem_.clear();
      ++version_;
    }
    return false;
  }
  return true;
}

bool LiveScene::ReloadFrom(const std::string& bytes) {
  std::unique_ptr<Loaded> loaded;
  std::string why;
  // Noted before the build, so a file that does not load is not built again until its bytes
  // change.
  diskBytes_ = bytes;
  if (!Build(bytes, &loaded, &why)) {
    diskProblem_ = why + " (the scene shown is the one before)";
    ++version_;
    return false;
  }
  // Copied before Install overwrites the live text; otherwise there would be nothing to record for
  // undo.
  const std::string before = text_;
  const std::string text = loaded->scene->Save();
  Install(std::move(loaded), text);
  diskProblem_.clear();
  savedText_ = text_;
  // Edits not saved before the file changed are one undo away.
  if (before != text_) history_.Record(before, text_, "");
  return true;
}

bool LiveScene::CheckDisk() {
  const int64_t version = version_;
  std::string bytes;
  if (DiskChanged(&bytes)) ReloadFrom(bytes);
  // Compares versions instead of returning whether a reload happened, because a disk problem that
  // appears or clears also changes what the page shows.
  return version_ != version;
}

// Looks at the disk first, so a change made there by someone else is loaded and reported with
// status 409 instead of being overwritten.
bool LiveScene::Save(ApiError* error) {
  std::string bytes;
  if (DiskChanged(&bytes)) {
    const bool dirty = Dirty();
    ReloadFrom(bytes);
    *error = {409, dirty ? "the file changed on the disk and was loaded again; Undo brings back the edits"
                         : "the file changed on the disk and was loaded again"};
    return false;
  }
  OutputFile file;
  file.SetDurable(true);
  std::string why;
  if (!file.Open(path_, &why) || !file.Write(text_, &why) || !file.Commit(&why)) {
    *error = {500, path_ + ": " + why};
    return false;
  }
  diskBytes_ = text_;
  // Taken after the commit, so the next check does not mistake this write for a change from
  // outside.
  diskStamp_ = Stamp();
  diskProblem_.clear();
  savedText_ = text_;
  // The objects are the same, but the dirty mark and the text the findings read are not. The
  // cached frame also goes stale and is rendered again on the next request.
  ++version_;
  return true;
}

json LiveScene::Findings() {
  // Checking loads the whole text anew, so the result is kept until the version moves.
  if (findingsVersion_ == version_) return findings_;
  SceneChecker checker(module_, catalog_);
  json list = json::array();
  // An unedited scene is checked as the file stands, so the lines are the
  // file's own; an edited one as Save would write it.
  const std::string& text = Dirty() ? text_ : diskBytes_;
  for (const Finding& f : checker.CheckText(text, path_, SceneChecker::Scope::kWholeScene)) {
    list.push_back({{"line", f.line}, {"object", f.object}, {"message", f.message}, {"text", f.Format()}});
  }
  findings_ = {{"findings", std::move(list)}, {"diskProblem", diskProblem_}, {"imageProblems", ImageProblems()},
               {"version", version_},
               {"checked", Dirty() ? "the edited scene, as Save would write it" : "the file"}};
  findingsVersion_ = version_;
  return findings_;
}

}  // namespace motes::host
