/*
 * Finds scene objects by name, lists their editable fields and checks the file names a page may
 * give them. SceneViews calls Find first, then Of for the fields and Editable for values missing
 * from the saved text. The name checks report by text: an empty string means accepted, anything
 * else is a phrase saying what is required. FileNameProblem judges the spelling alone, while the
 * two media folder checks resolve links on the disk. No state is kept between calls.
 */
#include "host/serve/scene_fields.h"

#include <filesystem>

#include "host/serve/live_state.h"
#include "motes/keys.h"
#include "platform/platform.h"

namespace motes::host {

const SceneObject* SceneFields::Find(const Scene& scene, const std::string& name, ApiError* error) {
  for (const SceneObject& o : scene.Objects()) {
    // The first match wins, and the pointer refers into the scene's own list, so it must not
    // outlive that scene.
    if (o.name == name) return &o;
  }
  *error = {400, "no object named '" + name + "' in the scene"};
  return nullptr;
}

std::vector<FieldDescription> SceneFields::Of(const SceneObject& object) {
  std::vector<FieldDescription> fields;
  // An object without a shape must have an effect, since the effect is then used untested. The
  // companion exists just long enough for its descriptions to be copied and is then destroyed.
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

EditableObject* SceneFields::Editable(const SceneObject& object) {
  return object.shape != nullptr ? object.shape->GetEditable() : object.effect->GetEditable();
}

const char* SceneFields::KindName(FieldKind kind) {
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
  // Reached for a value outside the listed kinds, so the page still gets a name.
  return "unknown";
}

const char* SceneFields::TextCommand(const std::string& key) {
  if (key == kFileName) return kSetFileNameWide;
  if (key == kSequencePath) return kLoadSequenceWide;
  return nullptr;
}

std::string SceneFields::FileNameProblem(const std::string& name) {
  // The file-name buffers of the module hold 259 characters.
  constexpr std::size_t kMaxFileName = 259;
  // The size counts bytes, so a UTF-8 name with accented letters reaches the limit with fewer
  // characters.
  if (name.size() > kMaxFileName) return "a file name of at most 259 characters";
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return "a file name without control characters";
  }
  if (name.empty()) return "";
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
    return "a file name relative to the scene's media folder, not an absolute path";
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Whole parts are compared: "a/../b" is refused at its second part, while "..a/b" passes.
    if (name.compare(start, end - start, "..") == 0) return "a file name inside the scene's media folder (no '..')";
    start = end + 1;
  }
  return "";
}

// The same name with symbolic links resolved: a link inside the media
// folder that leads out of it (to a folder or a file) is refused as a
// '..' is. Empty when it is fine, else why not.
std::string SceneFields::OutsideMediaFolder(const std::string& mediaFolder, const std::string& name) {
  if (name.empty() || mediaFolder.empty()) return "";
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(mediaFolder, ec);
  if (ec) return "";
  const std::filesystem::path target = std::filesystem::weakly_canonical(folder / name, ec);
  if (ec) return "";
  const std::filesystem::path inside = target.lexically_relative(folder);
  // With folder /m, the target /m/a.png gives "a.png" and passes, while /x/a.png gives
  // "../x/a.png" and is refused. An empty result means no relative path exists.
  if (inside.empty() || *inside.begin() == "..") {
    return "a file inside the scene's media folder (it leads out of it through a symbolic link)";
  }
  return "";
}

std::string SceneFields::SequenceOutsideMediaFolder(const std::string& mediaFolder, const std::string& name) {
  // "none" asks for no sequence and loads nothing.
  if (name.empty() || name == "none" || mediaFolder.empty()) return "";
  // The name reaches the module in its code page, as the page's command
  // passes it.
  const WideString path = AnsiToWide(WideToAnsi(Utf8ToWide(name)));
  const std::size_t underscore = path.find(static_cast<WideChar>('_'));
  WideString pattern = Utf8ToWide(mediaFolder);
  if (!pattern.empty() && pattern.back() != '/') pattern += static_cast<WideChar>('/');
  // Without an underscore no prefix is added, so "spark.png" checks every .png the folder's
  // pattern finds.
  if (underscore != WideString::npos) pattern += path.substr(0, underscore + 1);
  pattern += static_cast<WideChar>('*');
  pattern += SplitPath(path).extension;
  for (const WideString& frame : FindFiles(pattern)) {
    const std::string frameName = WideToUtf8(frame);
    if (!OutsideMediaFolder(mediaFolder, frameName).empty()) {
      return "a sequence whose images are all inside the scene's media folder (" + frameName +
             " leads out of it through a symbolic link)";
    }
  }
  return "";
}

}  // namespace motes::host
