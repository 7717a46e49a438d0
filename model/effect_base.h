// The host-side base of every effect: host services, emitter shape, handle,
// type name, and the particle population. Answers kLifetime (steps),
// kLifetimeVariation (percent), kLimit, kParticleTag, kParticlesPerEmission,
// kFramesBetweenEmissions and kPreroll, and saves them in its own child
// element kEffectBase.
//
// The population lives in one ParticlePool: records of the effect's one
// record type side by side in birth order, made in place (no allocation per
// birth) and packed in order as they end, so the drawing order is the birth
// order. How a record type plugs in:
//
//   1. Derive the record from ParticleBase and give it the record
//      operations (Spawn, MoveBy, Advance, ApplyLifeTracks, Draw, Clone). It
//      is a plain value: copyable, movable without throwing, constructible
//      with a null owner, holding no resources of its own (it moves in
//      memory whenever the pool grows or closes a gap, so nothing may keep
//      its address across updates).
//   2. List its run state for snapshots, base part first:
//        template <class Self, class Visit>
//        static void VisitState(Self& r, Visit& visit) {
//          ParticleBase::VisitBaseState(r, visit);
//          visit(r.spin);  // ...every member a step reads or writes
//        }
//      Members may be int32_t, float, Point2 or four bytes (a colour).
//   3. Per-particle data too large for the record (a trail's ring of past
//      positions) goes into the side array: declare
//        static constexpr std::size_t kSideBytes = 16 * sizeof(Point2) + ...;
//      and reach the record's bytes with owner->SideData(*this) (zeroed at
//      birth, moved with the record, saved raw in snapshots; plain bytes
//      only, and a record holds no pointer into them). An effect whose side
//      bytes follow a property answers ParticleSideBytes() instead, and
//      RelayoutSide() carries a live record's bytes over when it changes.
//   4. In the effect: ParticleKind() answers RecordKindOf<Record>(), and
//      CreateParticle(slot) constructs the record in the slot:
//        return new (slot) Record(this);
//   5. Run state of the effect itself (beyond the base's schedule and
//      current values) goes through WriteRunState / StageRunState /
//      CommitRunState, so that SaveState and RestoreState cover it.
#pragma once

#include <cstdint>

#include "model/particle_pool.h"
#include "motes/editable_object.h"
#include "motes/effect_object.h"
#include "motes/host_services.h"
#include "platform/platform.h"

namespace motes {

class EmitterShape;
class ParticleBase;
class StateReader;
class StateWriter;

class EffectBase : public EffectObject, public EditableObject {
 public:
  // Four seconds of life at 25 frames per second, a particle every frame.
  static constexpr int32_t kDefaultLifetime = 100;
  static constexpr float kDefaultLifetimeVariation = 25.0f;
  static constexpr int32_t kDefaultLimit = 1000;
  static constexpr int32_t kDefaultParticlesPerEmission = 1;
  static constexpr int32_t kDefaultFramesBetweenEmissions = 1;
  static constexpr int32_t kDefaultPreroll = 0;
  // Whatever a document or a property asks for, one effect never keeps more
  // particles than this, nor simulates more preroll steps than this. The
  // cap holds a million live particles (about 160 MB, 50 ms a step without
  // drawing), the largest population we measure and support.
  static constexpr int32_t kMaxParticles = 1 << 20;
  static constexpr int32_t kMaxPreroll = 10000;
  // One update makes at most this many particles, whatever the emission
  // schedule asks: 410 thousand a second at 25 frames per second, far past
  // any rate a scene needs (a burst beyond it continues in the next
  // frames; the particle cap fills in 64 frames). A birth costs several
  // steps (the shape, up to nine random numbers, the over-life tracks), and
  // without this bound a schedule of short-lived particles made and ended
  // the whole cap in every frame.
  static constexpr int32_t kMaxBirthsPerFrame = 1 << 14;
  // A preroll also ends once its frames have done this much work in all:
  // one unit per particle born or stepped, and one per kEdgePixelsPerWork
  // pixels of edge map refreshed (16 frames at the particle cap, about a
  // second). The frame bound alone let one rewind step kMaxPreroll ×
  // kMaxParticles particles, and particles that end in the frame they are
  // born in leave no population to count at all. Stopping early is
  // deterministic, so seeks stay exact.
  static constexpr int64_t kMaxPrerollWork = int64_t{1} << 24;
  static constexpr int64_t kEdgePixelsPerWork = 16;
  // The side bytes of one effect's live particles (a trail's past
  // positions: 2,056 bytes a trail of 256 steps) stay within this, on every
  // build: 32,640 trails of 256 steps, 399,457 of 20. The 32-bit Windows
  // host's address space, shared with everything the host holds (and a
  // growing block needs the old one beside it), ended births far sooner
  // than Linux did and at a place that changed from host to host; births
  // past the budget are refused and reported (GetRefusedBirths).
  static constexpr int64_t kMaxSideBytes = int64_t{64} << 20;

  // hostContext is the host's HostServices.
  EffectBase(void* hostContext, const char* typeName, void* owner);
  virtual ~EffectBase();
  MOTES_DELETING_DESTRUCTOR(EffectBase)

  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  int32_t DoCommand(const char* key, void* argument) override;
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  // Makes new particles on schedule while the live count is below the
  // current limit (min(limit, kMaxParticles), the population cap), then in one pass steps every live particle (Advance,
  // ApplyLifeTracks), draws it, and ends it when its age reaches its
  // lifetime. 1.
  int32_t Update(int32_t frame) override;
  const WideChar* GetTypeName() const override { return wideTypeName_.c_str(); }
  void Destroy() override { delete this; }
  EditableObject* GetEditable() override { return this; }

  void SetShape(EmitterShape* shape) override { shape_ = shape; }
  EmitterShape* GetShape() const override { return shape_; }

  // The base keeps no images: 0 / nothing.
  int32_t AddImage(const WideChar* path, const WideChar* secondPath) override;
  int32_t AddImageNarrow(const char* path, const char* secondPath) override;
  int32_t AddResourceImage(const char* name, int32_t id) override;
  int32_t RemoveImage(int32_t index) override;
  void ListFiles(FileEntry* list, int32_t* count) override;
  void ListFullPaths(FileEntry* list, int32_t* count) override;
  void ReplaceFiles(const FileNamePair* pairs, int32_t count) override;
  bool WriteFileReferences(DomElement* node) override;

  int32_t InsertKey(const char* trackKey, float time, const float* value) override;
  int32_t RemoveKeyAt(const char* trackKey, int32_t index) override;
  int32_t GetKeyAtTime(const char* trackKey, float time, float* output) override;
  int32_t ClearKeys(const char* trackKey) override;
  int32_t GetKeyCount(const char* trackKey) override;
  int32_t GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) override;
  int32_t EvaluatePositionTrack(float time, float* x, float* y) override;
  int32_t GetImageCount() override { return 0; }
  const WideChar* GetImagePath(int32_t index) override;

  // Clears the population, restarts the emission schedule from the base
  // keys, lets the derived effect reset its per-run state (ResetRun), then
  // simulates kPreroll steps (frames firstFrame − preroll … firstFrame − 1,
  // updating the emitter shape for each) without drawing; the steps stop
  // early once they have done kMaxPrerollWork.
  void Rewind(int32_t firstFrame) override;
  int32_t Simulate(int32_t frame) override;
  int32_t GetLiveCount() const override { return static_cast<int32_t>(particles_.size()); }
  // The base reads no frame; effects with an edge map answer for it.
  bool ReadsFrameAt(int32_t) const override { return false; }
  // The base draws no sprites: 0.
  int32_t GetSkippedSprites() const override { return 0; }
  int32_t GetPrerollFramesRun() const override { return prerollRun_; }
  // Births left out by the last update: the side budget (kMaxSideBytes)
  // or memory.
  int32_t GetRefusedBirths() const override { return refusedBirths_; }

  // Snapshots of the run state: the population, the emission schedule and
  // birth index, the current values and whatever run state the derived
  // effect adds (WriteRunState). Not in it: properties, tracks, images and
  // the animated mark, which editing changes and running does not.
  // SaveState(null, 0) answers the bytes a snapshot needs; with a buffer of
  // at least that many it writes the snapshot and answers its size, with a
  // smaller one it answers 0. RestoreState answers 1 when the buffer holds
  // a whole snapshot of this type and format and 0, changing nothing, for
  // anything else.
  int32_t SaveState(void* buffer, int32_t capacity) override;
  int32_t RestoreState(const void* buffer, int32_t size) override;

  HostServices* GetHost() const { return host_; }
  // Kind attribute of the effects' file references.
  const char* GetKindName() const;
  const char* GetNarrowTypeName() const { return typeName_; }
  int32_t GetHandle() const { return handle_; }

  // 1 when a track gains keys or a load finds a track. A new particle of an
  // animated effect gets its over-life values applied at birth.
  void MarkAnimated(int32_t animated) { animated_ = animated; }
  int32_t IsAnimated() const { return animated_; }
  // Called with 0 on a fresh clone: the copy starts with no particles and a
  // restarted schedule.
  void ResetForClone(int32_t flags);

  // Whether Update draws (false inside Simulate and the preroll).
  bool IsDrawing() const { return drawing_; }
  // The live records in drawing order (iterate for ParticleBase*).
  const ParticlePool& Particles() const { return particles_; }
  // The side bytes of a live record of this effect (record types with a
  // side array only; null otherwise, and for a record that is not one of
  // the population, such as a record's Clone).
  unsigned char* SideData(const ParticleBase& record) const { return particles_.SideOf(&record); }

  // Current values the particles read (the derived update animates them).
  int32_t GetCurrentLifetime() const { return lifetime_; }
  float GetCurrentLifetimeVariation() const { return lifetimeVariation_; }
  int32_t GetCurrentLimit() const { return limit_; }
  int32_t GetParticleTag() const { return particleTag_; }

 protected:
  // The effect's record type (RecordKindOf<Record>()).
  virtual const RecordKind& ParticleKind() const = 0;
  // A new record of the effect's type owned by this effect, constructed in
  // `slot` (raw storage of the record's size in the pool), or null.
  virtual ParticleBase* CreateParticle(void* slot) = 0;
  // Per-run state of the derived effect (edge map time and the like) back to
  // its state before the first frame.
  virtual void ResetRun() {}
  // Called by Rewind before the first step of a preroll that has any, with
  // that step's frame: what the derived effect takes from the host's frame
  // for the whole preroll (the host draws nothing between its steps, so
  // the frame holds the picture the first frame will show under the
  // effect).
  virtual void BeginPreroll(int32_t) {}
  // Whether the steps being run are Rewind's preroll.
  bool IsPrerolling() const { return prerolling_; }
  // The derived effect's run state in snapshots. Stage reads it into
  // storage of its own without changing what the effect shows (false for a
  // malformed section; it may allocate and throw); Commit then makes the
  // staged state current and cannot fail.
  virtual void WriteRunState(StateWriter& out) const;
  virtual bool StageRunState(StateReader& in);
  virtual void CommitRunState() noexcept {}
  // Side bytes per record (the record kind's unless the effect sizes them
  // from a property); Update lays the side array out to it before the
  // births of a frame.
  virtual std::size_t ParticleSideBytes() const;
  // Carries a live record's side bytes over to a new side size (`to` is
  // zeroed); the default keeps the common prefix.
  virtual void RelayoutSide(const ParticleBase& record, const unsigned char* from, std::size_t fromBytes,
                            unsigned char* to, std::size_t toBytes) const;
  // One more record at the end of the population, constructed but not
  // spawned (the caller starts it), while the population cap allows; null
  // otherwise or when memory runs out. Not while the population is being
  // stepped (Update's sweep).
  ParticleBase* AddParticle();

  // Member-wise copy for clones: values, texts, shape and host references;
  // the copy's population starts empty.
  EffectBase(const EffectBase& other);
  EffectBase& operator=(const EffectBase&) = delete;

  void SetHandle(int32_t handle) { handle_ = handle; }
  // Work done besides births and steps (an edge map refresh), in the units
  // of kMaxPrerollWork.
  void CountWork(int64_t units) { work_ += units; }
  void NotifyModified() {
    if (host_ != nullptr) host_->SetModified(1);
  }
  void ClearParticles() { particles_.Clear(); }

  HostServices* host_;
  void* owner_;
  EmitterShape* shape_ = nullptr;
  int32_t handle_;

  // Base values (written by the keys, saved) and current values (the
  // derived update scales them by the over-time tracks).
  int32_t baseLifetime_ = kDefaultLifetime;
  int32_t lifetime_ = kDefaultLifetime;
  float baseLifetimeVariation_ = kDefaultLifetimeVariation;
  float lifetimeVariation_ = kDefaultLifetimeVariation;
  int32_t baseLimit_ = kDefaultLimit;
  int32_t limit_ = kDefaultLimit;
  int32_t particleTag_ = 0;
  // The emission schedule: the keys set both; while the rate track has keys
  // the derived update rewrites the current pair every frame.
  int32_t baseParticlesPerEmission_ = kDefaultParticlesPerEmission;
  int32_t baseFramesBetweenEmissions_ = kDefaultFramesBetweenEmissions;
  int32_t particlesPerEmission_ = kDefaultParticlesPerEmission;
  int32_t framesBetweenEmissions_ = kDefaultFramesBetweenEmissions;
  int32_t preroll_ = kDefaultPreroll;

 private:
  // The integer keys (all but kLifetimeVariation), the value already
  // truncated toward zero. Negative schedule values and limits mean "none"
  // and read back as 0; the preroll is bounded by kMaxPreroll, and births by
  // kMaxParticles, so that no slot or document can make the population
  // allocate or simulate without bound. Notifies once when accepted.
  bool SetInteger(const char* key, int32_t value);
  // The snapshot in one pass, for counting and for writing.
  // `total` is the snapshot's size, written into its header.
  void WriteState(StateWriter& out, uint32_t total) const;
  // Brings the pool's side bytes to ParticleSideBytes(); false when the
  // block could not be had or the live records' side bytes would pass
  // kMaxSideBytes (the old layout stays).
  bool LayOutSide();
  // Births the side budget still allows (a very large number without side
  // bytes), and the records the pool may hold within it.
  int64_t SideRoom() const;
  std::size_t SideCapacity() const;
  // Counts births refused in this update.
  void Refuse(int64_t births);

  const char* typeName_;
  WideString wideTypeName_;
  int32_t animated_ = 0;
  bool drawing_ = true;
  bool prerolling_ = false;
  // Frames the last Rewind simulated, and births the last update refused.
  int32_t prerollRun_ = 0;
  int32_t refusedBirths_ = 0;
  // Work units done by updates so far (births, steps, CountWork).
  int64_t work_ = 0;
  // Frames left until the next emission, and the index of the next birth.
  int32_t emissionCountdown_ = 0;
  int32_t nextBirthIndex_ = 0;
  ParticlePool particles_;
};

}  // namespace motes
