// A host built the way the host program is: by Microsoft's compiler rules
// (clang in Microsoft mode), with no C or C++ runtime, from the module's own
// interface headers. It loads motes.dll with LoadLibraryA / GetProcAddress
// and calls every slot of every interface that crosses the boundary, four
// times over, with the stack pointer at 0, 4, 8 and 12 mod 16 at each call,
// checking that each call leaves the stack pointer where it belongs. The
// module in turn calls this host's services and its document, which check
// what arrives in each of their slots, and reads the boundary images this
// host hands it, which carry guard bytes it must not touch.
//   msvc_host.exe            (motes.dll in the current folder)
#include <cstdint>
#include <cstring>

#include "motes/attach_image_record.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/entry_points.h"
#include "motes/file_exchange.h"
#include "motes/keys.h"
#include "tests/windows/msvc_host/checker.h"
#include "tests/windows/msvc_host/console.h"
#include "tests/windows/msvc_host/host_dom.h"
#include "tests/windows/msvc_host/test_host.h"
#include "tests/windows/msvc_host/win32.h"

using motes::EditableObject;
using motes::EditorCompanion;
using motes::EffectObject;
using motes::EmitterShape;

namespace {

using Enumerate = int32_t (*)(TypeRegistrar);
using Version = int32_t (*)();

// The module's functions as Main finds them with GetProcAddress. Main stops if one is null, so the
// scenarios call them without testing again.
struct Module {
  Enumerate enumerateShapeTypes;
  Enumerate enumerateEffectTypes;
  Version getPluginVersion;
  ObjectFactory createShape;
  ObjectFactory createEffect;
};

constexpr int32_t kMaxTypes = 16;
// The names are the pointers the module passed to Register, not copies, so they are used while the
// module is still loaded.
struct Registrations {
  const char* names[kMaxTypes];
  ObjectFactory factories[kMaxTypes];
  int32_t count;
};
// A global because the registrar callback receives a name and a factory but no context pointer.
// Register appends, so count must be set to 0 before each enumeration.
Registrations gRegistrations;

// The host's registrar, called back by the module (cdecl).
void Register(const char* typeName, ObjectFactory factory) {
  // Registrations past the sixteenth are dropped instead of overrunning the arrays. The count then
  // stays at 16, which still fails the checks for exactly five or six types.
  if (gRegistrations.count < kMaxTypes) {
    gRegistrations.names[gRegistrations.count] = typeName;
    gRegistrations.factories[gRegistrations.count] = factory;
    ++gRegistrations.count;
  }
}

// Compares up to and including the terminating zero, so a mere prefix does not match. The cast to
// unsigned char keeps a byte of 0x80 or more from being sign-extended before the comparison.
bool WideIs(const wchar_t* wide, const char* ascii) {
  if (wide == nullptr || ascii == nullptr) return false;
  for (;; ++wide, ++ascii) {
    if (*wide != static_cast<unsigned char>(*ascii)) return false;
    if (*ascii == 0) return true;
  }
}

bool WideEndsWith(const wchar_t* wide, const char* ascii) {
  if (wide == nullptr) return false;
  int32_t n = 0, m = static_cast<int32_t>(std::strlen(ascii));
  while (wide[n] != 0) ++n;
  // For "flake.png" and ".png", n is 9 and m is 4, so the comparison starts at index 5. The length
  // test comes first because a shorter text would put the start before the buffer.
  return n >= m && WideIs(wide + n - m, ascii);
}

// Takes no size: the target must have room for the whole text and its zero.
void CopyWide(wchar_t* target, const char* ascii) {
  int32_t i = 0;
  for (; ascii[i] != 0; ++i) target[i] = static_cast<unsigned char>(ascii[i]);
  target[i] = 0;
}

// Both differences are tested, which gives an absolute value without a library call. A NaN on
// either side makes the comparisons false, so it is never near anything.
bool Near(float a, float b) { return a - b < 1e-5f && b - a < 1e-5f; }
// The self-comparison rejects NaN, and the two limits reject the infinities along with finite
// values of 1e30 or more in magnitude.
bool Finite(float v) { return v == v && v < 1e30f && v > -1e30f; }

// Slots of the deleting destructors, which have no member pointers: the
// place the interface headers give them, checked against the slots the
// neighbouring operations' thunks reach (CheckTableLayout).
constexpr int32_t kShapeDestructorSlot = 5;
// GetTypeName is in slot 4 and Destroy in slot 6, which leaves slot 5 for the destructor.
constexpr int32_t kEffectDestructorSlot = 5;
// The companion's destructor follows Destroy, which is in slot 3.
constexpr int32_t kCompanionDestructorSlot = 4;

// One pass over the module at the Checker's current stack alignment. Run tries the entry points,
// then each shape type, then each effect type with one shared circle as emitter. Snapshot leaves
// its buffer in foreign_ for the next effect type, so the effects of a pass depend on their order.
class Scenario {
 public:
  // Keeps references to the checker and the module table, so both must outlive the scenario.
  Scenario(Checker* checker, const Module& module) : c_(*checker), module_(module) {}

  void Run(TestHost* host);

 private:
  void EntryPoints(TestHost* host);
  void Shape(TestHost* host, const char* type);
  void ShapeFiles(EmitterShape* shape, TestHost* host, bool isMask);
  void Effect(TestHost* host, const char* type, EmitterShape* emitter);
  void EffectImages(EffectObject* effect, EditableObject* editable, TestHost* host, const char* type);
  void Editing(EditableObject* editable, const char* track, int32_t floats, bool positionTrack);
  void Companion(EditorCompanion* editor, const char* type);
  void Snapshot(EffectObject* effect, TestHost* host, const char* type, int32_t frame);
  // The two objects come as void pointers and are cast according to isShape: both must be
  // EmitterShape pointers when it is true and EffectObject pointers when it is false.
  bool SavesAndLoads(void* original, void* copy, bool isShape, const char* key);

  Checker& c_;
  const Module& module_;
  // Its address is what the factories get as their third argument.
  int owner_ = 1;
  // The snapshot of the effect type before this one: a foreign buffer to
  // the next type.
  uint8_t* foreign_ = nullptr;
  // The snapshot's own size, without the guard bytes that follow it in the buffer.
  int32_t foreignSize_ = 0;

 public:
  // Frees the last snapshot of the pass; the earlier ones were freed as each was replaced.
  ~Scenario() { delete[] foreign_; }
};

// Bytes past a snapshot's end in the host's buffer that SaveState must not
// touch, and their pattern.
constexpr int32_t kSnapshotGuard = 16;
constexpr uint8_t kUnwritten = 0x5A;

// Checks the half-open range from..to, so the guard bytes of a 100-byte snapshot are the range 100
// to 116.
bool Unwritten(const uint8_t* bytes, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    if (bytes[i] != kUnwritten) return false;
  }
  return true;
}

// Whether an effect type keeps a sprite list: the types drawn through the
// vector painter alone refuse every image.
bool DrawsImages(const char* type) {
  // Types not named here count as drawing images. A new type drawn by strokes alone must be added,
  // or the checks will expect its images to be accepted.
  return std::strcmp(type, motes::kTrailEffectName) != 0 && std::strcmp(type, motes::kSparkEffectName) != 0 &&
         std::strcmp(type, motes::kFlareEffectName) != 0;
}

// Whether an effect type has an edge map (the edgeInteraction key).
bool ReadsEdges(const char* type) {
  // The default is the opposite of DrawsImages: a type not named here is expected to refuse the
  // edgeInteraction key and never to ask for the host's frame.
  return std::strcmp(type, motes::kParticleEffectName) == 0 ||
         std::strcmp(type, motes::kSpriteParticleEffectName) == 0 || std::strcmp(type, motes::kSparkEffectName) == 0;
}

// Covers the refusals as well as the successes: a null registrar, a missing host and a name of the
// wrong kind must each come back as an error value or null.
void Scenario::EntryPoints(TestHost* host) {
  c_.Check(c_.Function("GetPluginVersion", module_.getPluginVersion) == MOTES_PLUGIN_VERSION,
           "GetPluginVersion gives 1000");
  c_.Check(c_.Function("EnumerateShapeTypes(null)", module_.enumerateShapeTypes, static_cast<TypeRegistrar>(nullptr)) ==
               MOTES_E_FAIL,
           "a null registrar gives E_FAIL");
  gRegistrations.count = 0;
  c_.Check(c_.Function("EnumerateShapeTypes", module_.enumerateShapeTypes, &Register) == 0 && gRegistrations.count == 5,
           "five shape types");
  // Without this reset the six effect types would be appended to the five shapes and the count
  // would be 11.
  gRegistrations.count = 0;
  c_.Check(
      c_.Function("EnumerateEffectTypes", module_.enumerateEffectTypes, &Register) == 0 && gRegistrations.count == 6,
      "six effect types");
  c_.Check(
      c_.Function("CreateShape(null host)", module_.createShape, nullptr, motes::kCircleShapeName, &owner_) == nullptr,
      "CreateShape without a host gives null");
  c_.Check(c_.Function("CreateEffect(shape name)", module_.createEffect, static_cast<motes::HostServices*>(host),
                       motes::kCircleShapeName, &owner_) == nullptr,
           "CreateEffect of a shape name gives null");
}

// Puts two keys on the track, at times 0 and 1, reads them back, and removes both again, so the
// object leaves with an empty track. The argument floats is the number of values the track's
// record holds: 6 for position tracks, 1 for size tracks.
void Scenario::Editing(EditableObject* editable, const char* track, int32_t floats, bool positionTrack) {
  const float first[6] = {0.1f, 0.2f, 0.0f, 0.0f, 0.5f, -0.5f};
  const float second[6] = {0.3f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f};
  c_.Check(c_.Member("InsertKey", editable, &EditableObject::InsertKey, track, 0.0f, first) == 1, "InsertKey", track);
  c_.Check(c_.Member("InsertKey", editable, &EditableObject::InsertKey, track, 1.0f, second) == 1, "InsertKey", track);
  c_.Check(c_.Member("GetKeyCount", editable, &EditableObject::GetKeyCount, track) == 2,
           "GetKeyCount after two inserts", track);
  // Starts at a time that neither key has, so an output left untouched fails the comparison with
  // 1.0 below.
  float time = -1.0f;
  float out[6] = {};
  c_.Check(c_.Member("GetKeyByIndex", editable, &EditableObject::GetKeyByIndex, track, 1, &time, out) == 1 &&
               time == 1.0f && Near(out[0], second[0]),
           "GetKeyByIndex gives the later key", track);
  float atTime[6] = {};
  // Element 4 of the record is compared just for six-float tracks; a one-float track has nothing
  // there to give back.
  c_.Check(c_.Member("GetKeyAtTime", editable, &EditableObject::GetKeyAtTime, track, 0.0f, atTime) == 1 &&
               Near(atTime[0], first[0]) && (floats < 6 || Near(atTime[4], first[4])),
           "GetKeyAtTime gives the key with its record", track);
  float x = -9.0f, y = -9.0f;
  // This call takes no track name. It asks for the position halfway between the two keys, so it
  // must run while both are still in place, and an object without a position track is expected to
  // answer 0.
  const int32_t evaluated =
      c_.Member("EvaluatePositionTrack", editable, &EditableObject::EvaluatePositionTrack, 0.5f, &x, &y);
  c_.Check(positionTrack ? evaluated == 1 && Finite(x) && Finite(y) : evaluated == 0,
           "EvaluatePositionTrack answers for position tracks only", track);
  // The removal is the left operand, so the count is read after it and must have gone from 2 to 1.
  c_.Check(c_.Member("RemoveKeyAt", editable, &EditableObject::RemoveKeyAt, track, 0) == 1 &&
               c_.Member("GetKeyCount", editable, &EditableObject::GetKeyCount, track) == 1,
           "RemoveKeyAt", track);
  // One key is left, at index 0, so index 5 is past the end.
  c_.Check(c_.Member("RemoveKeyAt", editable, &EditableObject::RemoveKeyAt, track, 5) == 0,
           "RemoveKeyAt out of range gives 0", track);
  c_.Check(c_.Member("ClearKeys", editable, &EditableObject::ClearKeys, track) == 1 &&
               c_.Member("GetKeyCount", editable, &EditableObject::GetKeyCount, track) == 0,
           "ClearKeys", track);
  c_.Check(c_.Member("GetKeyCount", editable, &EditableObject::GetKeyCount, "noSuchTrack") == 0,
           "an unknown track has no keys");
}

// Inspects the companion without releasing it. That stays with the caller, which must test for
// null itself because this method returns early on null.
void Scenario::Companion(EditorCompanion* editor, const char* type) {
  if (!c_.Check(editor != nullptr, "CreateEditor gives a companion", type)) return;
  const int32_t fields = c_.Member("GetFieldCount", editor, &EditorCompanion::GetFieldCount);
  c_.Check(fields > 0 && fields < 200, "GetFieldCount", type);
  const motes::FieldDescription* field = c_.Member("GetField", editor, &EditorCompanion::GetField, 0);
  c_.Check(field != nullptr && field->key != nullptr && field->key[0] != 0, "GetField(0) describes a key", type);
  // Valid indexes run from 0 to fields - 1, so fields itself is the first one past the end.
  c_.Check(c_.Member("GetField", editor, &EditorCompanion::GetField, fields) == nullptr,
           "GetField past the end gives null", type);
  const char* name = c_.Member("GetTypeName", editor, &EditorCompanion::GetTypeName);
  c_.Check(name != nullptr && std::strcmp(name, type) == 0, "EditorCompanion::GetTypeName", type);
}

// Saves the original under the root of a fresh document, loads the copy from that same node, then
// compares one property of the two. The copy should come straight from the factory, so that an
// equal value is evidence of the load.
bool Scenario::SavesAndLoads(void* original, void* copy, bool isShape, const char* key) {
  HostDocument document(&c_);
  HostElement* node = document.Root();
  int32_t saved = 0, loaded = 0;
  // The two start values differ on purpose: if both GetProperty calls left their outputs alone,
  // equal start values would pass as a successful round trip.
  float before = -7.0f, after = -8.0f;
  if (isShape) {
    auto* a = static_cast<EmitterShape*>(original);
    auto* b = static_cast<EmitterShape*>(copy);
    saved = c_.Member("EmitterShape::Save", a, &EmitterShape::Save, node);
    loaded = c_.Member("EmitterShape::Load", b, &EmitterShape::Load, node);
    c_.Member("EmitterShape::GetProperty", a, &EmitterShape::GetProperty, key, &before);
    c_.Member("EmitterShape::GetProperty", b, &EmitterShape::GetProperty, key, &after);
  } else {
    auto* a = static_cast<EffectObject*>(original);
    auto* b = static_cast<EffectObject*>(copy);
    saved = c_.Member("EffectObject::Save", a, &EffectObject::Save, node);
    loaded = c_.Member("EffectObject::Load", b, &EffectObject::Load, node);
    c_.Member("EffectObject::GetProperty", a, &EffectObject::GetProperty, key, &before);
    c_.Member("EffectObject::GetProperty", b, &EffectObject::GetProperty, key, &after);
  }
  c_.Check(saved == 1 && node->ChildCount() > 0, "Save writes elements under the node", key);
  // The comparison is exact. The callers use keys they have set to 0.25 and 30, which binary
  // floats hold without rounding.
  c_.Check(loaded == 1 && before == after, "Load reads back what Save wrote", key);
  c_.Check(document.Outstanding() == 0, "every document reference given back", key);
  return before == after;
}

// Needs the mask's file name already set to "mask.png", which Shape does through DoCommand. The
// other shape types go through the same calls and are expected to report no files.
void Scenario::ShapeFiles(EmitterShape* shape, TestHost* host, bool isMask) {
  int32_t count = 0;
  // A null entry array asks for the count alone, as a host would before allocating the array.
  c_.Member("EmitterShape::ListFiles", shape, &EmitterShape::ListFiles, static_cast<motes::FileEntry*>(nullptr),
            &count);
  c_.Check(count == (isMask ? 1 : 0), "ListFiles counts the shape's files");
  auto* entries = new motes::FileEntry[2];
  int32_t filled = 0;
  c_.Member("EmitterShape::ListFiles", shape, &EmitterShape::ListFiles, entries, &filled);
  // The first entry is compared after the count is known to agree and just for the mask, since for
  // the other shapes nothing has been filled in.
  c_.Check(filled == count && (!isMask || WideIs(entries[0], "mask.png")), "ListFiles names the mask file");
  filled = 0;
  c_.Member("EmitterShape::ListFullPaths", shape, &EmitterShape::ListFullPaths, entries, &filled);
  c_.Check(filled == count && (!isMask || WideIs(entries[0], "media\\mask.png")),
           "ListFullPaths puts the media folder before a bare name");
  auto* pair = new motes::FileNamePair;
  CopyWide(pair->oldName, "mask.png");
  CopyWide(pair->newName, "other.png");
  c_.Member("EmitterShape::ReplaceFiles", shape, &EmitterShape::ReplaceFiles,
            static_cast<const motes::FileNamePair*>(pair), 1);
  filled = 0;
  c_.Member("EmitterShape::ListFiles", shape, &EmitterShape::ListFiles, entries, &filled);
  // The list is read again after the replacement: the one entry must now carry the new name, which
  // shows that the shape's own name changed.
  c_.Check(!isMask || (filled == 1 && WideIs(entries[0], "other.png")), "ReplaceFiles relinks the mask file");
  HostDocument document(&c_);
  const bool wrote = c_.Member("EmitterShape::WriteFileReferences", shape, &EmitterShape::WriteFileReferences,
                               static_cast<motes::DomElement*>(document.Root()));
  c_.Check(wrote && document.Root()->ChildCount() == (isMask ? 1 : 0),
           "WriteFileReferences writes the mask's reference only");
  c_.Check(document.Outstanding() == 0, "file references give back their elements");
  (void)host;
  delete pair;
  delete[] entries;
}

// Takes one shape type from creation to Destroy. The order matters: positionX is set before the
// copy and the clone are compared with it, the mask gets its file before ShapeFiles asks for it,
// and Destroy comes last because the calls before it use the object.
void Scenario::Shape(TestHost* host, const char* type) {
  auto* shape = static_cast<EmitterShape*>(
      c_.Function("CreateShape", module_.createShape, static_cast<motes::HostServices*>(host), type, &owner_));
  // Later calls go through the object's table, so a null object ends this type here.
  if (!c_.Check(shape != nullptr, "CreateShape", type)) return;
  const bool isMask = std::strcmp(type, motes::kMaskShapeName) == 0;
  c_.Check(WideIs(c_.Member("EmitterShape::GetTypeName", shape, &EmitterShape::GetTypeName), type),
           "EmitterShape::GetTypeName", type);

  // A quarter is exact in binary, so the reads below can compare with == instead of Near.
  const float x = 0.25f;
  c_.Check(c_.Member("EmitterShape::SetProperty", shape, &EmitterShape::SetProperty, motes::kPositionX, &x),
           "SetProperty positionX", type);
  float read = 0.0f;
  c_.Check(
      c_.Member("EmitterShape::GetProperty", shape, &EmitterShape::GetProperty, motes::kPositionX, &read) && read == x,
      "GetProperty gives back positionX", type);
  c_.Check(!c_.Member("EmitterShape::SetProperty", shape, &EmitterShape::SetProperty, "noSuchKey", &x),
           "SetProperty of an unknown key is false", type);
  // Serves as the point for addPoint and again as a harmless argument for the unknown commands.
  float record[3] = {0.1f, 0.2f, 0.0f};
  if (std::strcmp(type, motes::kPathShapeName) == 0) {
    c_.Check(c_.Member("EmitterShape::DoCommand", shape, &EmitterShape::DoCommand, motes::kAddPoint,
                       static_cast<void*>(record)) == 1,
             "DoCommand addPoint");
  } else if (isMask) {
    const int32_t loads = host->Calls(TestHost::kLoadImage);
    // The counter must rise by exactly one during the command, and the last name loaded must be
    // the one given. The count is taken beforehand because the same host serves all types and
    // passes.
    c_.Check(c_.Member("EmitterShape::DoCommand", shape, &EmitterShape::DoCommand, motes::kSetFileName,
                       const_cast<char*>("mask.png")) == 1 &&
                 host->Calls(TestHost::kLoadImage) == loads + 1 && std::strcmp(host->LastLoadName(), "mask.png") == 0,
             "DoCommand setFileName loads the mask through LoadImage");
  }
  c_.Check(c_.Member("EmitterShape::DoCommand", shape, &EmitterShape::DoCommand, "noSuchCommand",
                     static_cast<void*>(record)) == 0,
           "DoCommand of an unknown key gives 0", type);

  for (int32_t frame = 0; frame < 3; ++frame) {
    c_.Member("EmitterShape::Update", shape, &EmitterShape::Update, frame);
  }
  c_.Member("EmitterShape::RecomputeTangents", shape, &EmitterShape::RecomputeTangents);
  bool births = true;
  for (int32_t i = 0; i < 4; ++i) {
    // The start values lie outside what is accepted below: -99 is not between -2 and 3, and a zero
    // direction has length 0. An operation that writes nothing is thus noticed.
    float bx = -99.0f, by = -99.0f, dx = 0.0f, dy = 0.0f;
    c_.Member("GetBirthPosition", shape, &EmitterShape::GetBirthPosition, i, &bx, &by);
    c_.Member("GetBirthDirection", shape, &EmitterShape::GetBirthDirection, i, &dx, &dy);
    // This is the squared length, which avoids a square root. The limits 0.98 and 1.02 allow a
    // true length of about 0.99 to 1.01.
    const float length = dx * dx + dy * dy;
    births = births && Finite(bx) && Finite(by) && bx > -2.0f && bx < 3.0f && length > 0.98f && length < 1.02f;
  }
  c_.Check(births, "birth positions in the frame, unit directions", type);

  // The editing interface of the same object (the module's adjusting thunks).
  EditableObject* editable = c_.Member("EmitterShape::GetEditable", shape, &EmitterShape::GetEditable);
  if (c_.Check(editable != nullptr, "GetEditable", type)) {
    const float y = 0.75f;
    c_.Check(c_.Member("EditableObject::SetProperty", editable, &EditableObject::SetProperty, motes::kPositionY, &y),
             "EditableObject::SetProperty", type);
    // The value was written through the editing interface and is read here through the shape's
    // own. A call that adjusted the object pointer wrongly would reach other memory, and the two
    // reads would not both give 0.75.
    float same = 0.0f;
    c_.Member("EmitterShape::GetProperty", shape, &EmitterShape::GetProperty, motes::kPositionY, &same);
    float viaEditable = 0.0f;
    c_.Check(c_.Member("EditableObject::GetProperty", editable, &EditableObject::GetProperty, motes::kPositionY,
                       &viaEditable) &&
                 same == y && viaEditable == y,
             "both interfaces edit one object", type);
    c_.Check(c_.Member("EditableObject::DoCommand", editable, &EditableObject::DoCommand, "noSuchCommand",
                       static_cast<void*>(record)) == 0,
             "EditableObject::DoCommand of an unknown key gives 0", type);
    // The rectangle is expected to refuse the key with 0; the other shapes run the full key
    // sequence on their position track.
    if (std::strcmp(type, motes::kRectShapeName) == 0) {
      const float key[6] = {};
      c_.Check(c_.Member("InsertKey", editable, &EditableObject::InsertKey, motes::kPositionTrack, 0.0f, key) == 0,
               "a rectangle has no tracks");
    } else {
      Editing(editable, motes::kPositionTrack, 6, true);
    }
    c_.Check(c_.Member("EditableObject::GetImageCount", editable, &EditableObject::GetImageCount) == 0,
             "a shape has no sprite images", type);
    const wchar_t* path = c_.Member("EditableObject::GetImagePath", editable, &EditableObject::GetImagePath, 0);
    // The pointer itself must be valid even though there is no image, so callers can read the text
    // without a null test.
    c_.Check(path != nullptr && path[0] == 0, "a shape's image path is empty", type);
  }

  auto* copy = static_cast<EmitterShape*>(
      c_.Function("CreateShape", module_.createShape, static_cast<motes::HostServices*>(host), type, &owner_));
  if (c_.Check(copy != nullptr, "CreateShape for a copy", type)) {
    // The copy goes through Load and is then released with Destroy, while the clone below goes
    // through the deleting destructor, so both ways of ending a shape are used.
    SavesAndLoads(shape, copy, true, motes::kPositionX);
    c_.Member("EmitterShape::Destroy", copy, &EmitterShape::Destroy);
  }
  EmitterShape* clone = c_.Member("EmitterShape::Clone", shape, &EmitterShape::Clone);
  if (c_.Check(clone != nullptr, "Clone", type)) {
    float cloned = 0.0f;
    c_.Member("EmitterShape::GetProperty", clone, &EmitterShape::GetProperty, motes::kPositionX, &cloned);
    // The clone must carry 0.25, not the type's default, and must answer with the same type name
    // through its own table.
    c_.Check(cloned == x && WideIs(c_.Member("EmitterShape::GetTypeName", clone, &EmitterShape::GetTypeName), type),
             "a clone has the type and the values", type);
    // As `delete clone` in a host built with Microsoft's compiler.
    c_.DeletingDestructor("EmitterShape deleting destructor", clone, kShapeDestructorSlot, 1);
  }
  EditorCompanion* editor =
      c_.Member("EmitterShape::CreateEditor", shape, &EmitterShape::CreateEditor, static_cast<void*>(host));
  Companion(editor, type);
  if (editor != nullptr) c_.Member("EditorCompanion::Destroy", editor, &EditorCompanion::Destroy);
  // A second companion, because the first has already been ended through Destroy and this one
  // tests the other way out. In Microsoft's convention, flag 1 asks the destructor to free the
  // memory as well.
  EditorCompanion* second =
      c_.Member("EmitterShape::CreateEditor", shape, &EmitterShape::CreateEditor, static_cast<void*>(host));
  if (second != nullptr) {
    c_.DeletingDestructor("EditorCompanion deleting destructor", second, kCompanionDestructorSlot, 1);
  }
  ShapeFiles(shape, host, isMask);
  // The last use of the shape: the editing pointer obtained above is part of the same object and
  // ends with it.
  c_.Member("EmitterShape::Destroy", shape, &EmitterShape::Destroy);
}

// Adds images by each of the four ways in and expects each to reach the matching host service,
// then removes one. It leaves three images behind, with flake.png at index 0, and the file checks
// at the end of Effect rely on that.
void Scenario::EffectImages(EffectObject* effect, EditableObject* editable, TestHost* host, const char* type) {
  if (!DrawsImages(type)) {
    // The stroke-drawn types keep no sprite list: every add is refused and
    // nothing is asked of the host.
    const int32_t loads = host->Calls(TestHost::kLoadImageWide) + host->Calls(TestHost::kLoadImageNarrow);
    // The load counters are compared last, after the refused adds, so a load made by one of them
    // would show. The sum covers the wide and the narrow service together.
    c_.Check(c_.Member("AddImage", effect, &EffectObject::AddImage, L"flake.png", L"") == 0 &&
                 c_.Member("AddImageNarrow", effect, &EffectObject::AddImageNarrow, "dot.png", "") == 0 &&
                 c_.Member("DoCommand addImage", effect, &EffectObject::DoCommand, motes::kAddImage,
                           const_cast<char*>("spark.png")) == 0 &&
                 c_.Member("EditableObject::GetImageCount", editable, &EditableObject::GetImageCount) == 0 &&
                 host->Calls(TestHost::kLoadImageWide) + host->Calls(TestHost::kLoadImageNarrow) == loads,
             "an effect without sprites refuses images");
    return;
  }
  // Counters are compared before and after each add, since the host has already served other types
  // and earlier passes.
  const int32_t wide = host->Calls(TestHost::kLoadImageWide);
  c_.Check(c_.Member("AddImage", effect, &EffectObject::AddImage, L"flake.png", L"") == 1 &&
               host->Calls(TestHost::kLoadImageWide) == wide + 1 && std::strcmp(host->LastLoadName(), "flake.png") == 0,
           "AddImage loads through LoadImageWide");
  const int32_t narrow = host->Calls(TestHost::kLoadImageNarrow);
  c_.Check(c_.Member("AddImageNarrow", effect, &EffectObject::AddImageNarrow, "dot.png", "") == 1 &&
               host->Calls(TestHost::kLoadImageNarrow) == narrow + 1,
           "AddImageNarrow loads through LoadImageNarrow");
  const int32_t resources = host->Calls(TestHost::kLoadImageResource);
  c_.Check(c_.Member("AddResourceImage", effect, &EffectObject::AddResourceImage, "builtin", 3) == 1 &&
               host->Calls(TestHost::kLoadImageResource) == resources + 1,
           "AddResourceImage loads through LoadImageResource");
  c_.Check(c_.Member("DoCommand addImage", effect, &EffectObject::DoCommand, motes::kAddImage,
                     const_cast<char*>("spark.png")) == 1,
           "DoCommand addImage");
  // The four are flake.png, dot.png, the built-in resource and spark.png. The pixels attached
  // earlier through kAttachImage are not expected in this count.
  c_.Check(c_.Member("EditableObject::GetImageCount", editable, &EditableObject::GetImageCount) == 4,
           "four sprite images");
  c_.Check(WideIs(c_.Member("EditableObject::GetImagePath", editable, &EditableObject::GetImagePath, 0), "flake.png"),
           "GetImagePath names the first image");
  c_.Check(c_.Member("RemoveImage", effect, &EffectObject::RemoveImage, 2) == 1 &&
               c_.Member("EditableObject::GetImageCount", editable, &EditableObject::GetImageCount) == 3,
           "RemoveImage");
  // Three images are left, so 99 is out of range and must be refused.
  c_.Check(c_.Member("RemoveImage", effect, &EffectObject::RemoveImage, 99) == 0, "RemoveImage out of range gives 0");
}

// Runs one effect type through properties, images, drawing, snapshot, rewind, copying and files.
// The emitter is borrowed: the same circle serves the next type, so neither this method nor the
// effect, its copy or its clone may end it.
void Scenario::Effect(TestHost* host, const char* type, EmitterShape* emitter) {
  auto* effect = static_cast<EffectObject*>(
      c_.Function("CreateEffect", module_.createEffect, static_cast<motes::HostServices*>(host), type, &owner_));
  c_.Check(effect != nullptr, "CreateEffect makes every announced type", type);
  if (effect == nullptr) return;
  c_.Check(WideIs(c_.Member("EffectObject::GetTypeName", effect, &EffectObject::GetTypeName), type),
           "EffectObject::GetTypeName", type);
  c_.Member("SetShape", effect, &EffectObject::SetShape, emitter);
  c_.Check(c_.Member("GetShape", effect, &EffectObject::GetShape) == emitter, "GetShape", type);

  const float lifetime = 30.0f, perEmission = 4.0f;
  // Edge interaction on (the effect then reads the host's frame for edges)
  // and additive blending (it then asks the host for its features). Trails,
  // smoke and flares have no edge interaction: the key is not one of theirs.
  const bool readsEdges = ReadsEdges(type);
  // Flags cross the float pointer as raw bits: this holds the integer 1, not 1.0f, whose bits
  // differ. The memcpy moves the bits without a cast between pointer types.
  float edges = 0.0f;
  const int32_t on = 1;
  std::memcpy(&edges, &on, sizeof on);
  // The edgeInteraction answer is compared with readsEdges, so a refusal is the right result for
  // types without an edge map. The other keys must be accepted by every type.
  c_.Check(c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kLifetime, &lifetime) &&
               c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kParticlesPerEmission,
                         &perEmission) &&
               c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kEdgeInteraction,
                         static_cast<const float*>(&edges)) == readsEdges &&
               c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kAdditive,
                         static_cast<const float*>(&edges)),
           "EffectObject::SetProperty", type);
  float read = 0.0f;
  c_.Check(c_.Member("EffectObject::GetProperty", effect, &EffectObject::GetProperty, motes::kLifetime, &read) &&
               read == lifetime,
           "EffectObject::GetProperty", type);
  c_.Check(c_.Member("EffectObject::DoCommand", effect, &EffectObject::DoCommand, "noSuchCommand",
                     const_cast<char*>("x")) == 0,
           "EffectObject::DoCommand of an unknown key gives 0", type);

  EditableObject* editable = c_.Member("EffectObject::GetEditable", effect, &EffectObject::GetEditable);
  if (!c_.Check(editable != nullptr, "EffectObject::GetEditable", type)) return;
  // A size track holds one float per key, and an effect is expected to give 0 for the position
  // evaluation.
  Editing(editable, motes::kSizeOverLife, 1, false);

  // Pixels of the host's own, attached as image 1 (the boundary record of
  // the kAttachImage property), besides the images loaded by name.
  auto* attached = new uint8_t[8 * 8 * 4];
  // A fixed pattern, looked for again after the effect is destroyed, to show that the module just
  // reads these pixels.
  for (int32_t i = 0; i < 8 * 8 * 4; ++i) attached[i] = 0xC0;
  motes::AttachImageRecord record{1, attached, 8, 8, 32};
  // The property call takes a float pointer, so the record travels in a float array. The division
  // rounds down, and the added element covers a size that is not a multiple of four.
  float slot[sizeof record / sizeof(float) + 1];
  std::memcpy(slot, &record, sizeof record);
  const bool images = DrawsImages(type);
  // Types without sprites must refuse the record, so the expected answer is images and not simply
  // true.
  c_.Check(c_.Member("SetProperty attachImage", effect, &EffectObject::SetProperty, motes::kAttachImage,
                     static_cast<const float*>(slot)) == images,
           "SetProperty attachImage", type);
  EffectImages(effect, editable, host, type);

  // Leaves nothing from the previous effect type in the frame, so the drawn pixels counted below
  // come from this one.
  host->ClearFrame();
  int32_t reads = 0;
  for (int32_t frame = 0; frame < 20; ++frame) {
    // With edge interaction on, some frames read the host's frame first.
    reads += c_.Member("ReadsFrameAt", effect, &EffectObject::ReadsFrameAt, frame) ? 1 : 0;
    c_.Member("EffectObject::Update", effect, &EffectObject::Update, frame);
  }
  // Both limits are strict for types with an edge map: at least one of the 20 frames must read the
  // host's frame, and at least one must not.
  c_.Check(readsEdges ? reads > 0 && reads < 20 : reads == 0, "ReadsFrameAt answers for the edge map's frames", type);
  const int32_t live = c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount);
  c_.Check(live > 0, "particles live after 20 frames", type);
  c_.Check(host->DrawnPixels() > 0, "the particles are drawn into the host's frame", type);
  c_.Check(c_.Member("GetSkippedSprites", effect, &EffectObject::GetSkippedSprites) == 0,
           "an ordinary scene skips no sprites", type);
  c_.Check(c_.Member("GetRefusedBirths", effect, &EffectObject::GetRefusedBirths) == 0,
           "an ordinary scene refuses no birth", type);
  // Frames 0 to 19 have been drawn, so 20 is the next one and the snapshot continues the sequence
  // without a gap.
  Snapshot(effect, host, type, 20);
  c_.Member("Simulate", effect, &EffectObject::Simulate, 20);
  // Starts over at frame 0. No preroll has been set yet, so the population must be empty and the
  // preroll count zero.
  c_.Member("Rewind", effect, &EffectObject::Rewind, 0);
  c_.Check(c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount) == 0,
           "Rewind to the first frame ends every particle", type);
  c_.Check(c_.Member("GetPrerollFramesRun", effect, &EffectObject::GetPrerollFramesRun) == 0,
           "a rewind without a preroll runs no preroll frame", type);
  // With a preroll of 3, the rewind itself must run three frames, which GetPrerollFramesRun
  // reports.
  const float preroll = 3.0f, none = 0.0f;
  c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kPreroll, &preroll);
  c_.Member("Rewind", effect, &EffectObject::Rewind, 0);
  c_.Check(c_.Member("GetPrerollFramesRun", effect, &EffectObject::GetPrerollFramesRun) == 3,
           "a rewind runs the preroll's frames", type);
  // Switches the preroll off and rewinds again, so that the particles counted next come from
  // Simulate and not from preroll frames.
  c_.Member("EffectObject::SetProperty", effect, &EffectObject::SetProperty, motes::kPreroll, &none);
  c_.Member("Rewind", effect, &EffectObject::Rewind, 0);
  // Simulate is the left operand and so runs before the live count is read; a single frame from
  // the empty state must already give births.
  c_.Check(c_.Member("Simulate", effect, &EffectObject::Simulate, 0) >= 0 &&
               c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount) > 0,
           "Simulate makes particles without drawing", type);

  auto* copy = static_cast<EffectObject*>(
      c_.Function("CreateEffect", module_.createEffect, static_cast<motes::HostServices*>(host), type, &owner_));
  if (c_.Check(copy != nullptr, "CreateEffect for a copy", type)) {
    SavesAndLoads(effect, copy, false, motes::kLifetime);
    c_.Member("EffectObject::Destroy", copy, &EffectObject::Destroy);
  }
  EffectObject* clone = c_.Member("EffectObject::Clone", effect, &EffectObject::Clone);
  if (c_.Check(clone != nullptr, "EffectObject::Clone", type)) {
    float cloned = 0.0f;
    c_.Member("EffectObject::GetProperty", clone, &EffectObject::GetProperty, motes::kLifetime, &cloned);
    c_.Check(cloned == lifetime, "a cloned effect has the values", type);
    // The clone is ended through its table slot, as a delete expression in the host would do; the
    // copy above took the Destroy route.
    c_.DeletingDestructor("EffectObject deleting destructor", clone, kEffectDestructorSlot, 1);
  }
  EditorCompanion* editor =
      c_.Member("EffectObject::CreateEditor", effect, &EffectObject::CreateEditor, static_cast<void*>(host));
  Companion(editor, type);
  if (editor != nullptr) c_.Member("EditorCompanion::Destroy", editor, &EditorCompanion::Destroy);

  int32_t count = 0;
  c_.Member("EffectObject::ListFiles", effect, &EffectObject::ListFiles, static_cast<motes::FileEntry*>(nullptr),
            &count);
  // Types without sprites finish here: they must list no files and write no references. This
  // branch releases the effect and the pixels itself, because the file checks below expect the
  // sprites that EffectImages left.
  if (!images) {
    c_.Check(count == 0, "ListFiles of an effect without sprites counts none", type);
    HostDocument document(&c_);
    c_.Check(c_.Member("EffectObject::WriteFileReferences", effect, &EffectObject::WriteFileReferences,
                       static_cast<motes::DomElement*>(document.Root())) &&
                 document.Root()->ChildCount() == 0 && document.Outstanding() == 0,
             "WriteFileReferences of an effect without sprites writes nothing", type);
    c_.Member("EffectObject::Destroy", effect, &EffectObject::Destroy);
    delete[] attached;
    return;
  }
  // Four images were added by EffectImages and one was removed, which leaves three.
  c_.Check(count == 3, "ListFiles counts the sprite files", type);
  auto* entries = new motes::FileEntry[4];
  int32_t filled = 0;
  c_.Member("EffectObject::ListFiles", effect, &EffectObject::ListFiles, entries, &filled);
  bool named = filled == 3;
  // Runs just when three entries were filled, so no unwritten entry is read, and stops at the
  // first wrong ending. It makes no demand on the order of the names.
  for (int32_t i = 0; named && i < filled; ++i) named = WideEndsWith(entries[i], ".png");
  c_.Check(named, "ListFiles names the sprite files", type);
  filled = 0;
  c_.Member("EffectObject::ListFullPaths", effect, &EffectObject::ListFullPaths, entries, &filled);
  // This list is expected to have flake.png second, although GetImagePath gives it as image 0:
  // positions in the file list are not image indexes.
  c_.Check(filled == 3 && WideIs(entries[1], "media\\flake.png"),
           "ListFullPaths puts the media folder before bare names", type);
  auto* pair = new motes::FileNamePair;
  CopyWide(pair->oldName, "flake.png");
  CopyWide(pair->newName, "snow.png");
  c_.Member("EffectObject::ReplaceFiles", effect, &EffectObject::ReplaceFiles,
            static_cast<const motes::FileNamePair*>(pair), 1);
  // The new name is read through the editing interface, which shows that the image list itself
  // changed and not just the answer of ListFiles.
  c_.Check(WideIs(c_.Member("EditableObject::GetImagePath", editable, &EditableObject::GetImagePath, 0), "snow.png"),
           "ReplaceFiles relinks a sprite file", type);
  HostDocument document(&c_);
  // WriteFileReferences runs first in the chain; the child count and the open references are
  // looked at after it has returned.
  c_.Check(c_.Member("EffectObject::WriteFileReferences", effect, &EffectObject::WriteFileReferences,
                     static_cast<motes::DomElement*>(document.Root())) &&
               document.Root()->ChildCount() >= 1 && document.Outstanding() == 0,
           "WriteFileReferences writes the sprite references", type);
  delete pair;
  delete[] entries;

  // The effect ends before the pixels are scanned and freed, so the scan also covers its
  // destruction and the module holds no live effect that could use them.
  c_.Member("EffectObject::Destroy", effect, &EffectObject::Destroy);
  for (int32_t i = 0; i < 8 * 8 * 4; ++i) {
    if (attached[i] != 0xC0) {
      // One changed byte is enough: the break reports a single failure instead of up to 256.
      c_.Check(false, "the module wrote into an attached image's pixels", type);
      break;
    }
  }
  delete[] attached;
}

// The snapshot operations by slot: the size query, a buffer one byte short
// (answers 0, not written), the save; frames on from there, then a cut and
// a foreign buffer refused with nothing changed, and the snapshot restored:
// the same frames again, pixel for pixel.
void Scenario::Snapshot(EffectObject* effect, TestHost* host, const char* type, int32_t frame) {
  // The argument frame is the first one not yet drawn. For 20, frames 20 to 25 are drawn once
  // after the save and once more after the restore.
  constexpr int32_t kFramesOn = 6;
  const int32_t size = c_.Member("SaveState(null)", effect, &EffectObject::SaveState, static_cast<void*>(nullptr), 0);
  // The upper limit of 16 MiB keeps a nonsense answer from becoming the size of the allocation
  // below.
  if (!c_.Check(size > 0 && size < (1 << 24), "SaveState without a buffer answers the size", type)) return;
  auto* bytes = new uint8_t[size + kSnapshotGuard];
  for (int32_t i = 0; i < size + kSnapshotGuard; ++i) bytes[i] = kUnwritten;
  c_.Check(c_.Member("SaveState(short)", effect, &EffectObject::SaveState, static_cast<void*>(bytes), size - 1) == 0 &&
               Unwritten(bytes, 0, size + kSnapshotGuard),
           "SaveState into a buffer one byte short answers 0 and writes nothing", type);
  // The capacity passed includes the guard, so the module is told it has 16 bytes more than it
  // needs. It must still return size and leave those bytes at 0x5A.
  c_.Check(c_.Member("SaveState", effect, &EffectObject::SaveState, static_cast<void*>(bytes), size + kSnapshotGuard) ==
                   size &&
               !Unwritten(bytes, 0, size) && Unwritten(bytes, size, size + kSnapshotGuard),
           "SaveState writes the snapshot and nothing past it", type);
  const int32_t liveAtSave = c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount);
  // The random stream belongs to the host and is not part of the effect's snapshot, so it is noted
  // at the same moment as the save.
  const uint32_t random = host->RandomState();

  uint32_t first[kFramesOn];
  for (int32_t i = 0; i < kFramesOn; ++i) {
    host->ClearFrame();
    c_.Member("EffectObject::Update", effect, &EffectObject::Update, frame + i);
    // Mixes the live count into the frame's hash, so one number per frame records both the drawing
    // and the population. The frame was cleared first, which keeps earlier frames out of the hash.
    first[i] =
        host->FrameHash() ^ static_cast<uint32_t>(c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount));
  }
  // The population after the six extra frames, which the refused restores below must leave as it
  // is.
  const int32_t liveOn = c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount);
  const uint8_t* cut = bytes;
  // The bytes are intact here and just the stated size is one short, so the refusal must come from
  // the size. The null call states the full size for the same reason.
  c_.Check(c_.Member("RestoreState(cut)", effect, &EffectObject::RestoreState, static_cast<const void*>(cut),
                     size - 1) == 0 &&
               c_.Member("RestoreState(null)", effect, &EffectObject::RestoreState, static_cast<const void*>(nullptr),
                         size) == 0,
           "RestoreState of a cut snapshot answers 0", type);
  // The first effect type of a pass has no earlier snapshot to offer, so this check starts with
  // the second.
  if (foreign_ != nullptr) {
    c_.Check(c_.Member("RestoreState(foreign)", effect, &EffectObject::RestoreState, static_cast<const void*>(foreign_),
                       foreignSize_) == 0,
             "RestoreState of another type's snapshot answers 0", type);
  }
  c_.Check(c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount) == liveOn,
           "a refused snapshot changes nothing", type);

  c_.Check(c_.Member("RestoreState", effect, &EffectObject::RestoreState, static_cast<const void*>(cut), size) == 1 &&
               c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount) == liveAtSave,
           "RestoreState brings the population back", type);
  // Must come before the frames are drawn again: with the stream further along, the same snapshot
  // would be followed by other random values and the hashes could differ.
  host->SetRandomState(random);
  bool same = true;
  for (int32_t i = 0; i < kFramesOn; ++i) {
    host->ClearFrame();
    c_.Member("EffectObject::Update", effect, &EffectObject::Update, frame + i);
    // Compares with the same mix of hash and live count, frame by frame; one mismatch keeps the
    // result false.
    same = same && first[i] == (host->FrameHash() ^
                                static_cast<uint32_t>(c_.Member("GetLiveCount", effect, &EffectObject::GetLiveCount)));
  }
  c_.Check(same, "a restored effect draws the frames it drew after the save", type);
  // Ownership of the buffer moves to foreign_ instead of being freed here, and the previous type's
  // snapshot goes.
  delete[] foreign_;
  foreign_ = bytes;
  foreignSize_ = size;
}

void Scenario::Run(TestHost* host) {
  // Tests the test itself: the low four bits of the stack pointer seen by the called function must
  // equal the requested 0, 4, 8 or 12. Otherwise the pass would say nothing about that alignment.
  c_.Check(
      (c_.Function("StackPointerBeforeCall", &StackPointerBeforeCall) & 15u) == static_cast<uint32_t>(c_.Misalign()),
      "the calls below run from the stack alignment of this pass");
  EntryPoints(host);
  gRegistrations.count = 0;
  c_.Function("EnumerateShapeTypes", module_.enumerateShapeTypes, &Register);
  // A copy, because the global is reset and filled again for the effects further down.
  Registrations shapes = gRegistrations;
  for (int32_t i = 0; i < shapes.count; ++i) {
    // The factory each name came with must be the exported function itself, so creating through
    // either is the same call.
    c_.Check(shapes.factories[i] == module_.createShape, "shapes register CreateShape");
    Shape(host, shapes.names[i]);
  }
  // One circle serves all effect types. It is created before the first effect and destroyed after
  // the last, so no effect is left with a shape that has gone.
  auto* emitter = static_cast<EmitterShape*>(c_.Function(
      "CreateShape", module_.createShape, static_cast<motes::HostServices*>(host), motes::kCircleShapeName, &owner_));
  if (!c_.Check(emitter != nullptr, "a circle to emit from")) return;
  gRegistrations.count = 0;
  c_.Function("EnumerateEffectTypes", module_.enumerateEffectTypes, &Register);
  Registrations effects = gRegistrations;
  for (int32_t i = 0; i < effects.count; ++i) {
    c_.Check(effects.factories[i] == module_.createEffect, "effects register CreateEffect");
    Effect(host, effects.names[i], emitter);
  }
  c_.Member("EmitterShape::Destroy", emitter, &EmitterShape::Destroy);
}

// A slot appended after the interface's last: its number is the count of
// the interface's slots, so a slot added to the header and not to this host
// shows (CheckTableLayout).
struct NextShapeSlot : EmitterShape {
  // Never instantiated: CheckTableLayout just takes the address of Next and reads the slot number
  // from its thunk.
  virtual void Next() = 0;
};
struct NextEffectSlot : EffectObject {
  virtual void Next() = 0;
};
struct NextEditableSlot : EditableObject {
  virtual void Next() = 0;
};

// The headers' tables as this compiler lays them out: each destructor takes
// exactly the one slot between its neighbours.
void CheckTableLayout(Checker& c) {
  using stack_call::CodeAddress;
  using stack_call::ThunkSlot;
  // Microsoft's tables give a virtual destructor one slot, while GCC's own convention gives it
  // two. A gap of exactly one between GetTypeName and Destroy shows that the headers produce the
  // table this host calls.
  c.Check(ThunkSlot(CodeAddress(&EmitterShape::GetTypeName)) == kShapeDestructorSlot - 1 &&
              ThunkSlot(CodeAddress(&EmitterShape::Destroy)) == kShapeDestructorSlot + 1,
          "EmitterShape: one destructor slot after GetTypeName");
  c.Check(ThunkSlot(CodeAddress(&EffectObject::GetTypeName)) == kEffectDestructorSlot - 1 &&
              ThunkSlot(CodeAddress(&EffectObject::Destroy)) == kEffectDestructorSlot + 1,
          "EffectObject: one destructor slot after GetTypeName");
  c.Check(ThunkSlot(CodeAddress(&EditorCompanion::Destroy)) == kCompanionDestructorSlot - 1,
          "EditorCompanion: the destructor slot after Destroy");
  // These numbers pin the ends of the tables. Inserting or moving an operation in a header shifts
  // those after it, which would show here before a call goes to the wrong slot.
  c.Check(ThunkSlot(CodeAddress(&EmitterShape::GetEditable)) == 18 &&
              ThunkSlot(CodeAddress(&EffectObject::GetEditable)) == 24 &&
              ThunkSlot(CodeAddress(&EffectObject::ReadsFrameAt)) == 25 &&
              ThunkSlot(CodeAddress(&EffectObject::GetSkippedSprites)) == 26 &&
              ThunkSlot(CodeAddress(&EffectObject::SaveState)) == 27 &&
              ThunkSlot(CodeAddress(&EffectObject::RestoreState)) == 28 &&
              ThunkSlot(CodeAddress(&EffectObject::GetPrerollFramesRun)) == 29 &&
              ThunkSlot(CodeAddress(&EffectObject::GetRefusedBirths)) == 30 &&
              ThunkSlot(CodeAddress(&EditableObject::GetImagePath)) == 11,
          "the last slots of the object tables");
  // Slots count from 0: a shape's last is 18, so an appended one gets 19, and likewise 31 after 30
  // and 12 after 11. When a header gains a slot, raise the number here together with adding its
  // calls.
  c.Check(ThunkSlot(CodeAddress(&NextShapeSlot::Next)) == 19 && ThunkSlot(CodeAddress(&NextEffectSlot::Next)) == 31 &&
              ThunkSlot(CodeAddress(&NextEditableSlot::Next)) == 12,
          "the object tables end there: a slot appended since needs its calls in this host");
  // TestHost's slot list leaves out the destructor, which takes slot 0. The services therefore run
  // from 1 to kSlotCount, and the last one's slot equals the count.
  c.Check(ThunkSlot(CodeAddress(&motes::HostServices::GetFrameBuffer)) == 1 &&
              ThunkSlot(CodeAddress(&motes::HostServices::ResetRandom)) == TestHost::kSlotCount,
          "HostServices: the destructor first, ResetRandom last");
  // GetAttribute is the seventh operation and NextNode the fourth, so slots 6 and 3 mean that
  // nothing stands before the first operation.
  c.Check(ThunkSlot(CodeAddress(&motes::DomElement::GetAttribute)) == 6 &&
              ThunkSlot(CodeAddress(&motes::DomElementList::NextNode)) == 3,
          "DomElement and DomElementList: the destructor last");
}

// Slots of the host's services the module must have called back; the rest
// are reported.
void CheckCallbacks(Checker& c, const TestHost& host, const HostDocument::Slot* domUsed) {
  // GetFrameSize and ResetRandom are not in this list, so a run that never calls them still
  // passes; their counts appear in the printed line.
  const TestHost::Slot required[] = {TestHost::kGetFrameBuffer,     TestHost::kGetRenderMode,
                                     TestHost::kGetFrameRate,       TestHost::kRandom,
                                     TestHost::kRandomBelowOne,     TestHost::kGetPixelAspect,
                                     TestHost::kSetModified,        TestHost::kLoadImageResource,
                                     TestHost::kLoadImageNarrow,    TestHost::kLoadImageWide,
                                     TestHost::kLoadImage,          TestHost::kReleaseImageWide,
                                     TestHost::kReleaseImage,       TestHost::kGetScaleFactor,
                                     TestHost::kGetOpacity,         TestHost::kGetDefaultTimeBase,
                                     TestHost::kGetTimeBase,        TestHost::kSetHostFlag,
                                     TestHost::kRequestHostFeature, TestHost::kGetMediaFolder,
                                     TestHost::kGetQuality,         TestHost::kGetFrameStep,
                                     TestHost::kGetSimdLevel,       TestHost::kIsAnalysisEnabled};
  for (TestHost::Slot slot : required) {
    c.Check(host.Calls(slot) > 0, "the module calls back HostServices", TestHost::SlotName(slot));
  }
  Console::Text("host services called back:");
  for (int32_t slot = 0; slot < TestHost::kSlotCount; ++slot) {
    Console::Text(" ");
    Console::Text(TestHost::SlotName(slot));
    Console::Text("=");
    Console::Number(host.Calls(slot));
  }
  Console::NewLine();
  Console::Text("document slots called:");
  // The list has no length and must end with kSlotCount, which stops this loop.
  for (int32_t i = 0; domUsed[i] != HostDocument::kSlotCount; ++i) {
    c.Check(HostDocument::Calls(domUsed[i]) > 0, "the module calls the document", HostDocument::SlotName(domUsed[i]));
  }
  for (int32_t slot = 0; slot < HostDocument::kSlotCount; ++slot) {
    Console::Text(" ");
    Console::Text(HostDocument::SlotName(slot));
    Console::Text("=");
    // The counters are static, so they can still be read here, after the documents that raised
    // them have been destroyed.
    Console::Number(HostDocument::Calls(slot));
  }
  Console::NewLine();
}

int Main() {
  auto* checker = new Checker;
  Checker& c = *checker;
  // Needs the headers alone, so it runs before the module is loaded and its results stand even if
  // loading fails.
  CheckTableLayout(c);

  const Win32Handle dll = LoadLibraryA("motes.dll");
  if (!c.Check(dll != nullptr, "LoadLibraryA motes.dll")) {
    Console::Text("  error ");
    Console::Number(GetLastError());
    Console::NewLine();
    return 1;
  }
  Module module{};
  module.enumerateShapeTypes = reinterpret_cast<Enumerate>(GetProcAddress(dll, "EnumerateShapeTypes"));
  module.enumerateEffectTypes = reinterpret_cast<Enumerate>(GetProcAddress(dll, "EnumerateEffectTypes"));
  module.getPluginVersion = reinterpret_cast<Version>(GetProcAddress(dll, "GetPluginVersion"));
  module.createShape = reinterpret_cast<ObjectFactory>(GetProcAddress(dll, "CreateShape"));
  module.createEffect = reinterpret_cast<ObjectFactory>(GetProcAddress(dll, "CreateEffect"));
  // A single missing function ends the run, because the scenarios call all five without looking at
  // them again.
  if (!c.Check(module.enumerateShapeTypes && module.enumerateEffectTypes && module.getPluginVersion &&
                   module.createShape && module.createEffect,
               "GetProcAddress finds the five entry points")) {
    return 1;
  }

  // One host for all four passes, so its call counters add up over the run and CheckCallbacks can
  // judge them at the end.
  auto* host = new TestHost(checker);
  for (int32_t misalign = 0; misalign < 16; misalign += 4) {
    c.SetMisalign(misalign);
    // Failures add up over the run; the difference from this value is what the pass itself
    // contributed. The number of checks printed below stays a running total.
    const int32_t before = c.Failures();
    // Created anew for each alignment, so no snapshot is carried from one pass to the next.
    Scenario scenario(checker, module);
    scenario.Run(host);
    // Meaningful after Run has returned, when the shapes and effects that could hold images have
    // been destroyed.
    c.Check(host->LiveImages() == 0, "every image handed out given back");
    c.Check(host->GuardsIntact(), "nothing written past a boundary image record");
    Console::Text("stack at ");
    Console::Number(misalign);
    Console::Text(" mod 16: ");
    Console::Number(c.Checks());
    Console::Text(" checks so far, ");
    Console::Number(c.Failures() - before);
    Console::Line(" failed in this pass");
  }
  // The two AddRef slots are left out and so may stay at zero. The closing kSlotCount is the end
  // mark that CheckCallbacks looks for.
  HostDocument::Slot domUsed[] = {HostDocument::kElementRelease, HostDocument::kAppendChild,
                                  HostDocument::kFindChild,      HostDocument::kFindChildren,
                                  HostDocument::kSetAttribute,   HostDocument::kGetAttribute,
                                  HostDocument::kListRelease,    HostDocument::kGetLength,
                                  HostDocument::kNextNode,       HostDocument::kSlotCount};
  // Reads the host's counters, so it must come before the host is deleted.
  CheckCallbacks(c, *host, domUsed);
  delete host;
  FreeLibrary(dll);
  Console::Number(c.Checks() - c.Failures());
  Console::Text(" checks passed, ");
  Console::Number(c.Failures());
  Console::Text(" failed; ");
  Console::Number(c.Calls());
  Console::Line(" calls across the boundary, the stack pointer checked after each");
  // This becomes the process's exit code, so a script can tell success from failure without
  // reading the output.
  return c.Failures() == 0 ? 0 : 1;
}

}  // namespace

// The process entry point (/entry:HostEntry): no runtime runs before it.
extern "C" void __cdecl HostEntry() { ExitProcess(static_cast<uint32_t>(Main())); }
