// The editing interface: the face through which the host edits a shape or
// an effect. Properties and commands reach the same handlers as through the
// object interface; tracks are addressed by track key.
#pragma once

#include <cstdint>

#include "motes/wide_char.h"

namespace motes {

class EditableObject {
 public:
  virtual bool SetProperty(const char* key, const float* value) = 0;
  virtual bool GetProperty(const char* key, float* value) = 0;
  virtual int32_t DoCommand(const char* key, void* argument) = 0;

  // Key value records are float arrays: 1 float (scalar), 4 (colour), 6
  // (point: x, y, tangent x, tangent y, aux x, aux y).
  virtual int32_t InsertKey(const char* trackKey, float time, const float* value) = 0;
  virtual int32_t RemoveKeyAt(const char* trackKey, int32_t index) = 0;
  virtual int32_t GetKeyAtTime(const char* trackKey, float time, float* output) = 0;
  virtual int32_t ClearKeys(const char* trackKey) = 0;
  virtual int32_t GetKeyCount(const char* trackKey) = 0;
  virtual int32_t GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) = 0;
  // 1 when 0 <= time <= 1 and the position track gave an offset.
  virtual int32_t EvaluatePositionTrack(float time, float* x, float* y) = 0;

  // Sprite list of effects; shapes answer 0 and an empty text.
  virtual int32_t GetImageCount() = 0;
  virtual const WideChar* GetImagePath(int32_t index) = 0;

 protected:
  ~EditableObject() = default;
};

}  // namespace motes
