// What ParticleEffect and SpriteParticleEffect share: their parameters
// (driven by the type's tables), the colour and scalar tracks, the sprite
// list with its ten attached images, the edge map, the property / command /
// track protocol, persistence and the file management of the sprites.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "effects/burst_drawing.h"
#include "effects/burst_queue.h"
#include "effects/effect_tables.h"
#include "effects/sprite_budget.h"
#include "effects/sprite_cache.h"
#include "effects/sprite_list.h"
#include "imaging/edge_map.h"
#include "model/effect_base.h"
#include "model/guarded_effect.h"
#include "model/keyframe_track.h"

namespace motes {

class XmlNode;

// One parameter's storage; the row's Storage says which fields are in use.
struct ParamValue {
  // Value as written (saved); the plain value of kFloat rows.
  float base = 0.0f;
  // Paired rows: base × the over-time track. Equal to base for the others.
  float current = 0.0f;
  // kPerFrame rows: base / time-unit divisor × frame rate at writing time.
  float perFrame = 0.0f;
  // kFlag, kByte, kInteger, kHalfPeriod rows.
  int32_t integer = 0;
  // kHalfPeriod: integer / frame rate.
  int32_t perFrameInteger = 0;
};

class ParticleSystemEffect : public EffectBase {
 public:
  ~ParticleSystemEffect() override;

  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  int32_t DoCommand(const char* key, void* argument) override;
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;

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
  int32_t GetImageCount() override { return sprites_.GetImageCount(); }
  const WideChar* GetImagePath(int32_t index) override { return sprites_.GetImagePath(index); }

  // --- what the particles read ---
  const ParamValue& Value(Param p) const { return values_[static_cast<std::size_t>(p)]; }
  float Current(Param p) const { return Value(p).current; }
  float PerFrame(Param p) const { return Value(p).perFrame; }
  int32_t Integer(Param p) const { return Value(p).integer; }
  // Null when the type has no such track.
  const ScalarTrack* Track(TrackId id) const {
    const int8_t slot = trackSlot_[static_cast<std::size_t>(id)];
    return slot < 0 ? nullptr : &tracks_[static_cast<std::size_t>(slot)];
  }
  // Every type has a colour track over life.
  const ColorTrack& ColorOverLife() const { return *ColorTrackOf(ColorTrackId::ColorOverLife); }
  // Null when the type has no such track.
  const ColorTrack* ColorTrackOf(ColorTrackId id) const {
    const int8_t slot = colorSlot_[static_cast<std::size_t>(id)];
    return slot < 0 ? nullptr : &colorTracks_[static_cast<std::size_t>(slot)];
  }
  // The velocity track over life of a record with this burst mark has keys
  // (kVelocityOverLife; a burst child's kBurstVelocityOverLife): Advance
  // adds the gravity summed since birth.
  bool HasVelocityKeys(int32_t burstMark = 0) const;
  // The tracks over life a record with this burst mark follows: the type's
  // own, and for a burst's children the burst's (kBurstColorOverLife,
  // kBurstSizeOverLife, kBurstVelocityOverLife; no other track). Null when
  // there is no such track.
  const ColorTrack* LifeColor(int32_t burstMark) const;
  const ScalarTrack* LifeTrack(TrackId id, int32_t burstMark) const;

  // --- bursts (effects/burst_rules.h) ---
  // The type's particles burst and burstCount is above 0.
  bool BurstsOn() const { return !table_->bursts.empty() && Integer(Param::BurstCount) > 0; }
  // The end of a record's step: when it bursts now (it ends in this update
  // or bounced in this step, burstOnDeath / burstOnBounce allow it, it has
  // not burst yet, is no flash and its generation is below
  // burstGenerations), its state goes into the update's burst queue and its
  // children are born after the population's step; a bounce burst ends the
  // record in this update. No burst when the children would pass the bound
  // of one update's births. `mark` is the record's burst field.
  void OfferBurst(ParticleBase& record, int32_t& mark, bool bounced, BurstStarter starter);
  // The flash or the glow of a burst's child (frame units, frame widths).
  void DrawBurstPart(Point2 position, float size, float sizeAtBirth, const uint8_t colour[4], int32_t mark, int32_t age,
                     int32_t lifetime);
  // Whether a particle's edge test may run at all this step: the flag is
  // set and the host allows analysis (asked in that order).
  bool EdgeTestAllowed() const;
  const EdgeMap& GetEdgeMap() const { return edgeMap_; }
  const SpriteList& Sprites() const { return sprites_; }
  SpriteList& Sprites() { return sprites_; }
  int32_t GetEdgePeriod() const { return edgePeriod_; }
  // The refresh test of Update (flag, period, analysis counter, the host
  // allowing analysis) and the edge map's own (a frame later than its last
  // refresh).
  bool ReadsFrameAt(int32_t frame) const override;
  // The resampled sprites of the frame being drawn; null while caching is
  // off. Kept from the start of one update to the next and dropped whenever
  // the sprites or the sequence change.
  SpriteCache* DrawCache() { return spriteCaching_ ? &drawCache_ : nullptr; }
  // On by default; off resamples every sprite for every particle (the same
  // frames, for comparison).
  void SetSpriteCaching(bool on);
  bool GetSpriteCaching() const { return spriteCaching_; }
  const EffectTypeTable& Table() const { return *table_; }
  // What the sprites of the frame being drawn may still spend, and what
  // became of them (SpriteDrawing::pixelBudget).
  SpriteBudget* SpritePixelBudget() { return &spriteBudget_; }
  // Sprites the budget left out of the last drawn frame.
  int32_t GetSkippedSprites() const override { return spriteBudget_.Skipped(); }
  // A new drawn frame, as every update starts it: nothing resampled kept
  // from the last one, the full sprite budget of the host's frame size.
  void StartSpriteFrame();

 protected:
  ParticleSystemEffect(void* hostContext, void* owner, const EffectTypeTable& table);
  // Everything copied; the copy's tracks are owned by the copy, its sprite
  // list loads its own images. The derived Clone finishes the base part.
  ParticleSystemEffect(const ParticleSystemEffect& other);

  // Writes every default through SetProperty: the type's base defaults,
  // then its own in the type's order.
  void ApplyDefaults();
  // The update of a type with an edge map: the over-time tracks, the edge
  // map every edge period outside a preroll (the flag, then the host's
  // consent, then the period are asked), BeginParticles, then the base
  // update.
  int32_t UpdateFrame(int32_t frame);
  // What a type prepares for its particles' steps and drawing, once the
  // frame's current values are known.
  virtual void BeginParticles() {}
  // Over-time tracks at frame / default time base: the emission schedule
  // and the current values (nothing when the time base is not positive).
  void UpdateOverTime(int32_t frame);
  // trunc(frame / frame step), the step 0 or NaN taken as 1.
  int32_t AnalysisCounter(int32_t frame) const;
  void RefreshEdgeMap(int32_t frame);
  // The preroll's edge map: the host's frame as it is before the preroll's
  // first step (the picture under the effect on the first frame), kept for
  // every step of the preroll, which refreshes nothing itself.
  void BeginPreroll(int32_t frame) override;
  // A full sprite pixel budget for the next frame, from the frame size.
  void ResetSpritePixelBudget();
  // Per-run state back to its state before the first frame: the edge map
  // and the current values of the paired parameters.
  void ResetRun() override;
  // The same per-run state in snapshots.
  void WriteRunState(StateWriter& out) const override;
  bool StageRunState(StateReader& in) override;
  void CommitRunState() noexcept override;
  // Makes the copy's handle 0 and restarts its population.
  void FinishCloneBase();
  // The clone of an effect of type T, built like the factories build
  // effects (with the guarded interface); null when it cannot be allocated.
  template <class T>
  static EffectObject* CloneOf(const T& source) {
    auto* clone = new (std::nothrow) GuardedEffect<T>(source);
    if (clone != nullptr) static_cast<ParticleSystemEffect*>(clone)->FinishCloneBase();
    return clone;
  }
  // Called first by every update (host-attached pixels may have changed
  // since the last frame) and by every change of the images.
  void ForgetResampledSprites() { drawCache_.Clear(); }

  // Commands of the derived type, after the shared ones; true when matched.
  virtual bool DoTypeCommand(const char* key, void* argument);
  // The sequence path as saved; empty for types without one.
  virtual std::string SequencePathText() const { return {}; }

  ParamValue& MutableValue(Param p) { return values_[static_cast<std::size_t>(p)]; }

 private:
  const PropertyRow* FindRow(const char* key) const;
  // Stores one property from its slot; false for a key of no row.
  bool StoreProperty(const PropertyRow& row, const float* slot);
  void ReadProperty(const PropertyRow& row, float* slot) const;
  // The slot Save would write for a row now (Load's starting value).
  float SavedSlot(const PropertyRow& row) const;
  // The track selected by a track key: a colour track (*track null) or a
  // scalar one (*color null); false for a key the type does not answer.
  bool SelectTrack(const char* trackKey, ScalarTrack** track, ColorTrack** color);
  void ApplyOverTime(const OverTimeRow& row, float v);
  // What an effect that adds its light or animates its colour asks of the
  // host (kHostFeatureColorBlending, then kHostFeatureColorAnimation).
  void RequestColorFeatures();
  // Every kPerFrame parameter's per-frame value from its current value
  // (after a rewind; an update's over-time tracks set it again before any
  // particle reads it).
  void PerFrameFromCurrent();
  // The children of the bursts queued in this update, at the end of the
  // population in the order their parents burst (each burst's flash first);
  // within the effect's limit, the rest not made.
  void ReleaseBursts();
  // Save and Load of one element of property rows (the type's own or the
  // burst's).
  void SaveRows(DomElement* node, const char* elementKey, std::span<const PropertyRow> rows);
  // The rows read and applied in the orders of their keys (empty: row order).
  void LoadRows(DomElement* node, const char* elementKey, std::span<const PropertyRow> rows,
                std::span<const char* const> readOrder, std::span<const char* const> applyOrder);

  const EffectTypeTable* table_;
  std::array<ParamValue, kParamCount> values_{};
  std::vector<ColorTrack> colorTracks_;
  std::array<int8_t, kColorTrackIdCount> colorSlot_{};
  std::vector<ScalarTrack> tracks_;
  std::array<int8_t, kTrackIdCount> trackSlot_{};
  SpriteList sprites_;
  EdgeMap edgeMap_;
  int32_t edgePeriod_;
  // A snapshot's run state while it is being restored (StageRunState).
  std::array<float, kParamCount> stagedCurrent_{};
  EdgeMap stagedEdgeMap_;
  SpriteBudget spriteBudget_;
  // A copy starts with an empty cache (SpriteCache copies nothing).
  SpriteCache drawCache_;
  bool spriteCaching_ = true;
  // Empty between updates; a copy starts with its own.
  BurstQueue burstQueue_;
  BurstDrawing burstDrawing_;
};

}  // namespace motes
