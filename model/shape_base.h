// The host-side base of every emitter shape: host services, handle, base
// position, emission and spread angles, type name. Answers the keys
// kPositionX, kPositionY, kEmissionAngle and kSpreadAngle and saves them in
// its own child element kShapeBase.
#pragma once

#include <cstdint>

#include "model/point2.h"
#include "motes/editable_object.h"
#include "motes/emitter_shape.h"
#include "motes/host_services.h"
#include "platform/platform.h"

namespace motes {

class ShapeBase : public EmitterShape, public EditableObject {
 public:
  // Base defaults: a shape near the top middle of the frame, emitting
  // downwards within ±30 degrees.
  static constexpr Point2 kDefaultPosition{0.5f, 0.3f};
  static constexpr float kDefaultEmissionAngle = 180.0f;
  static constexpr float kDefaultSpreadAngle = 30.0f;

  // hostContext is the host's HostServices.
  ShapeBase(void* hostContext, const char* typeName, void* owner);
  virtual ~ShapeBase();
  MOTES_DELETING_DESTRUCTOR(ShapeBase)

  // Base keys; an accepted key notifies the host once. Null arguments or an
  // unknown key: false, nothing changes.
  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  // The base has no commands of its own: 0.
  int32_t DoCommand(const char* key, void* argument) override;
  // Writes / reads the kShapeBase child element.
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  // 1.
  int32_t Update(int32_t frame) override;
  const WideChar* GetTypeName() const override { return wideTypeName_.c_str(); }
  void Destroy() override { delete this; }
  EditableObject* GetEditable() override { return this; }
  void RecomputeTangents() override {}

  // The base versions do nothing (ListFiles leaves count as it is).
  void ListFiles(FileEntry* list, int32_t* count) override;
  void ListFullPaths(FileEntry* list, int32_t* count) override;
  void ReplaceFiles(const FileNamePair* pairs, int32_t count) override;
  bool WriteFileReferences(DomElement* node) override;

  // Editing interface: a shape without tracks answers 0 to everything.
  int32_t InsertKey(const char* trackKey, float time, const float* value) override;
  int32_t RemoveKeyAt(const char* trackKey, int32_t index) override;
  int32_t GetKeyAtTime(const char* trackKey, float time, float* output) override;
  int32_t ClearKeys(const char* trackKey) override;
  int32_t GetKeyCount(const char* trackKey) override;
  int32_t GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) override;
  int32_t EvaluatePositionTrack(float time, float* x, float* y) override;
  int32_t GetImageCount() override { return 0; }
  const WideChar* GetImagePath(int32_t index) override;

  HostServices* GetHost() const { return host_; }
  const char* GetNarrowTypeName() const { return typeName_; }
  int32_t GetHandle() const { return handle_; }

  // The unit direction at the emission angle (degrees, clockwise from
  // straight up, y growing downwards) turned by `offset` radians.
  static void DirectionFromAngle(float emissionAngle, float offset, Point2* out);

 protected:
  // Member-wise copies (clones) keep everything; FinishClone then completes
  // the base part of the copy.
  ShapeBase(const ShapeBase&) = default;
  ShapeBase& operator=(const ShapeBase&) = delete;
  void FinishClone(const ShapeBase& source);

  // Writes a birth position or direction to the caller's outputs, either of
  // which may be null.
  static void WritePoint(const Point2& p, float* x, float* y) {
    if (x != nullptr) *x = p.x;
    if (y != nullptr) *y = p.y;
  }

  // Sets the per-instance handle; a fresh clone gets 0.
  void SetHandle(int32_t handle) { handle_ = handle; }
  // SetModified(1) on the host.
  void NotifyModified() {
    if (host_ != nullptr) host_->SetModified(1);
  }

  HostServices* host_;
  void* owner_;
  int32_t handle_;
  float emissionAngle_ = kDefaultEmissionAngle;
  float spreadAngle_ = kDefaultSpreadAngle;
  Point2 basePosition_ = kDefaultPosition;

 private:
  const char* typeName_;
  WideString wideTypeName_;
};

}  // namespace motes
