// The object interface of an effect as the host drives it: life cycle,
// per-frame update, properties, commands, persistence, cloning, the sprite
// list, file management, and what an exact seek needs.
#pragma once

#include <cstdint>

#include "motes/dom.h"
#include "motes/file_exchange.h"
#include "motes/interface_destructor.h"
#include "motes/wide_char.h"

namespace motes {

class EditableObject;
class EditorCompanion;
class EmitterShape;

class EffectObject {
 public:
  virtual bool SetProperty(const char* key, const float* value) = 0;
  virtual bool GetProperty(const char* key, float* value) = 0;
  virtual int32_t DoCommand(const char* key, void* argument) = 0;
  // Brings the effect to the frame: makes, steps, draws and ends particles.
  virtual int32_t Update(int32_t frame) = 0;
  virtual const WideChar* GetTypeName() const = 0;
  // The deleting destructor.
  MOTES_INTERFACE_DESTRUCTOR(EffectObject)

  // Deletes the object inside the module.
  virtual void Destroy() = 0;
  virtual int32_t Save(DomElement* node) = 0;
  virtual int32_t Load(DomElement* node) = 0;
  // A new effect of the same type, or null.
  virtual EffectObject* Clone() const = 0;
  virtual EditorCompanion* CreateEditor(void* context) = 0;

  // The emitter shape the particles are born from; the host attaches it and
  // keeps owning it.
  virtual void SetShape(EmitterShape* shape) = 0;
  virtual EmitterShape* GetShape() const = 0;

  // Sprite list.
  virtual int32_t AddImage(const WideChar* path, const WideChar* secondPath) = 0;
  virtual int32_t AddImageNarrow(const char* path, const char* secondPath) = 0;
  virtual int32_t AddResourceImage(const char* name, int32_t id) = 0;
  virtual int32_t RemoveImage(int32_t index) = 0;

  // File management (see EmitterShape).
  virtual void ListFiles(FileEntry* list, int32_t* count) = 0;
  virtual void ListFullPaths(FileEntry* list, int32_t* count) = 0;
  virtual void ReplaceFiles(const FileNamePair* pairs, int32_t count) = 0;
  virtual bool WriteFileReferences(DomElement* node) = 0;

  // Seeking. Rewind brings the population back to its state before
  // `firstFrame` (no particles, the emission schedule restarted) and then
  // simulates the preroll steps. Simulate is Update without drawing.
  virtual void Rewind(int32_t firstFrame) = 0;
  virtual int32_t Simulate(int32_t frame) = 0;
  virtual int32_t GetLiveCount() const = 0;

  // The editing interface of the same object.
  virtual EditableObject* GetEditable() = 0;

  // Whether Update(frame), called next, reads the host's frame (an effect
  // with edge interaction refreshing its edge map). A seek draws the
  // effects before such an effect only in the frames where it reads.
  virtual bool ReadsFrameAt(int32_t frame) const = 0;

  // Sprites the last drawn frame left out because drawing them would have
  // passed the effect's per-frame work bound (0 when every one was drawn);
  // the reference host warns about such frames.
  virtual int32_t GetSkippedSprites() const = 0;

  // Snapshots of the run state (for the reference host's checkpoints; a
  // real host never calls them). SaveState(null, 0) answers the bytes a
  // snapshot takes; SaveState(buffer, capacity) writes it and answers its
  // size, or 0 when it does not fit. RestoreState brings the effect back to
  // the state it was in when the snapshot was written and answers 1; a
  // buffer that is not a whole snapshot of this effect type and format
  // answers 0 and changes nothing. Restoring frame K's snapshot and running
  // on gives the same frames as the run that wrote it.
  virtual int32_t SaveState(void* buffer, int32_t capacity) = 0;
  virtual int32_t RestoreState(const void* buffer, int32_t size) = 0;

  // Frames the last Rewind's preroll simulated: fewer than the preroll
  // asks for when the preroll's work bound ended it early; the reference
  // host warns about such a preroll.
  virtual int32_t GetPrerollFramesRun() const = 0;
  // Births the last update (drawn or simulated) had to leave out although
  // the schedule and the limit asked for them: the particles' side storage
  // (a trail's past positions) is full at its byte budget, the same on
  // every build, or memory ran out (0 when every birth was made); the
  // reference host warns about such frames.
  virtual int32_t GetRefusedBirths() const = 0;
};

}  // namespace motes
