/*
 * Keeps the state common to emitter shapes: a base position, two angles, and the link to the host.
 * SetProperty and GetProperty reach these four floats by key, and Save and Load carry them to and
 * from XML under the same keys. SetProperty tells the host about a change, while Load fills the
 * members without doing so. The track, file, image and command methods give neutral answers that a
 * derived shape can override.
 */
#include "model/shape_base.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "model/object_handle.h"
#include "model/portable_math.h"
#include "model/xml_node.h"
#include "motes/keys.h"

namespace motes {

// Keeps the typeName pointer itself, so the string must outlive the shape and its clones.
// wideTypeName_ is built from typeName_, which works because typeName_ is declared before it; a
// null name becomes an empty string.
ShapeBase::ShapeBase(void* hostContext, const char* typeName, void* owner)
    : host_(static_cast<HostServices*>(hostContext)),
      owner_(owner),
      handle_(NextObjectHandle()),
      typeName_(typeName ? typeName : ""),
      wideTypeName_(WidenAscii(typeName_)) {}

ShapeBase::~ShapeBase() = default;

// Leaves handle_ alone, so the copy's handle has to be set separately through SetHandle.
void ShapeBase::FinishClone(const ShapeBase& source) {
  host_ = source.host_;
  owner_ = source.owner_;
  typeName_ = source.typeName_;
  wideTypeName_ = source.wideTypeName_;
}

bool ShapeBase::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (IsKey(key, kPositionX)) {
    basePosition_.x = *value;
  } else if (IsKey(key, kPositionY)) {
    basePosition_.y = *value;
  } else if (IsKey(key, kEmissionAngle)) {
    emissionAngle_ = *value;
  } else if (IsKey(key, kSpreadAngle)) {
    spreadAngle_ = *value;
  } else {
    return false;
  }
  // Reached for an accepted key even when the new value equals the old one.
  NotifyModified();
  return true;
}

bool ShapeBase::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (IsKey(key, kPositionX)) {
    *value = basePosition_.x;
  } else if (IsKey(key, kPositionY)) {
    *value = basePosition_.y;
  } else if (IsKey(key, kEmissionAngle)) {
    *value = emissionAngle_;
  } else if (IsKey(key, kSpreadAngle)) {
    *value = spreadAngle_;
  } else {
    // *value is left as it was.
    return false;
  }
  return true;
}

int32_t ShapeBase::DoCommand(const char*, void*) { return 0; }

int32_t ShapeBase::Save(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.CreateChild(node, kShapeBase));
  if (!element) return 1;
  xml.Select(element.get());
  xml.SetFloat(kPositionX, basePosition_.x);
  xml.SetFloat(kPositionY, basePosition_.y);
  xml.SetFloat(kEmissionAngle, emissionAngle_);
  xml.SetFloat(kSpreadAngle, spreadAngle_);
  xml.Finish();
  return 1;
}

int32_t ShapeBase::Load(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.FindChild(node, kShapeBase));
  // A missing element still counts as success, and the shape keeps its current values.
  if (!element) return 1;
  xml.Select(element.get());
  xml.GetFloat(kPositionX, &basePosition_.x);
  xml.GetFloat(kPositionY, &basePosition_.y);
  xml.GetFloat(kEmissionAngle, &emissionAngle_);
  xml.GetFloat(kSpreadAngle, &spreadAngle_);
  xml.Finish();
  return 1;
}

int32_t ShapeBase::Update(int32_t) { return 1; }

void ShapeBase::ListFiles(FileEntry*, int32_t*) {}
void ShapeBase::ListFullPaths(FileEntry*, int32_t*) {}
void ShapeBase::ReplaceFiles(const FileNamePair*, int32_t) {}
bool ShapeBase::WriteFileReferences(DomElement*) { return true; }

int32_t ShapeBase::InsertKey(const char*, float, const float*) { return 0; }
int32_t ShapeBase::RemoveKeyAt(const char*, int32_t) { return 0; }
int32_t ShapeBase::GetKeyAtTime(const char*, float, float*) { return 0; }
int32_t ShapeBase::ClearKeys(const char*) { return 0; }
int32_t ShapeBase::GetKeyCount(const char*) { return 0; }
int32_t ShapeBase::GetKeyByIndex(const char*, int32_t, float*, float*) { return 0; }
int32_t ShapeBase::EvaluatePositionTrack(float, float*, float*) { return 0; }

const WideChar* ShapeBase::GetImagePath(int32_t) {
  // Static, so the returned pointer stays valid after the call.
  static const WideChar kEmpty[1] = {0};
  return kEmpty;
}

void ShapeBase::DirectionFromAngle(float emissionAngle, float offset, Point2* out) {
  if (out == nullptr) return;
  // Only emissionAngle is in degrees: 90 with an offset of π/2 gives π, which is straight down,
  // about (0, 1).
  const double angle = static_cast<double>(emissionAngle) * (std::numbers::pi / 180.0) + offset;
  // 0 degrees points up the screen, 90 to the right.
  out->x = static_cast<float>(PortableSin(angle));
  out->y = static_cast<float>(-PortableCos(angle));
}

}  // namespace motes
