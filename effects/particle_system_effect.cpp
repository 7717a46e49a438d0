/*
 * Implements particle systems from a type table: property storage, tracks, sprites, bursts, the
 * frame update, run state and persistence. A key is matched to a PropertyRow, and the row's
 * storage kind decides how the caller's slot is unpacked into a ParamValue. Float values keep base
 * (as written) apart from current (as animated), so saving writes base and ResetRun can return to
 * it. In an update the over-time tracks set the current values first, then the edge map is
 * refreshed when due, the base class runs the particles, and queued bursts are born last.
 */
#include "effects/particle_system_effect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "effects/burst_births.h"
#include "effects/burst_mark.h"
#include "effects/effect_constants.h"
#include "model/numeric.h"
#include "model/state_reader.h"
#include "model/state_writer.h"
#include "model/xml_node.h"
#include "motes/attach_image_record.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;

// Passed where there is no second path or shape, so the callee gets a terminated string instead of
// null.
const WideChar kEmptyWide[1] = {0};

// written / time-unit divisor × frame rate, formed in double. Finite
// products past the float range saturate at ±FLT_MAX instead of leaving the
// float range, so a huge written value cannot reach undefined behaviour when
// the result is stored as a float; an infinity written stays one (it is in
// the float range) and NaN stays NaN.
float PerFrameValue(float written, int32_t frameRate) {
  const double d = static_cast<double>(written) / ec::kTimeUnitDivisor * frameRate;
  // A finite float times a 32-bit rate stays far inside the double range, so what leaves here came
  // from an infinity or NaN that was written.
  if (!std::isfinite(d)) return static_cast<float>(d);
  return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Visits the rows in the order of the keys, or in row order when the order
// is empty (EffectTypeTable); a key of no row is passed over.
template <class Visit>
void InOrder(std::span<const PropertyRow> rows, std::span<const char* const> order, Visit visit) {
  // An order that is not empty is also a filter: rows whose keys it does not list are not visited.
  if (order.empty()) {
    for (const PropertyRow& row : rows) visit(row);
    return;
  }
  for (const char* key : order) {
    for (const PropertyRow& row : rows) {
      if (IsKey(key, row.key)) {
        visit(row);
        // The first row with the key is the one used.
        break;
      }
    }
  }
}

// Visits the track ids of an order, or of the member order when it is empty.
template <class Visit>
void InTrackOrder(const EffectTypeTable& table, std::span<const TrackId> order, Visit visit) {
  if (order.empty()) {
    for (const TrackRow& row : table.trackMembers) visit(row.id);
  } else {
    // Ids are passed on even when the type has no such track, so the visitor has to check for that
    // itself, as Save and Load do.
    for (const TrackId id : order) visit(id);
  }
}

// The slot of a default: flags and bytes carry integer bits.
float DefaultSlot(const PropertyRow& row) {
  float slot = row.defaultValue;
  // A flag default of 1.0f must become the integer bits of 1, because StoreProperty reads flags
  // with SlotBits; the bit pattern of the float 1.0f would arrive as 1065353216.
  if (row.storage == Storage::kFlag) {
    SetSlotBits(&slot, TruncateToInt32(row.defaultValue));
  } else if (row.storage == Storage::kByte) {
    // Clears the whole slot first, so no bytes of the float default remain beside the one byte set
    // next.
    SetSlotBits(&slot, 0);
    SetSlotByte(&slot, static_cast<uint8_t>(TruncateToInt32(row.defaultValue)));
  }
  return slot;
}

}  // namespace

// The table is kept by pointer and read for the whole life of the effect, so it must outlive it.
// The host comes from the base class, which is constructed before the members that use it.
ParticleSystemEffect::ParticleSystemEffect(void* hostContext, void* owner, const EffectTypeTable& table)
    : EffectBase(hostContext, table.typeName, owner),
      table_(&table),
      sprites_(host_, table.flavor),
      edgePeriod_(ec::kEdgePeriodDefault) {
  // Records drawn before the first update (an editor's preview) draw too.
  ResetSpritePixelBudget();
  // -1 marks a track this type does not have. The others get their index in the vector, in table
  // order; the index is stored in an int8_t, so a type can have at most 128 tracks of a kind.
  colorSlot_.fill(-1);
  colorTracks_.reserve(table.colorTracks.size());
  for (const ColorTrackId id : table.colorTracks) {
    colorSlot_[static_cast<std::size_t>(id)] = static_cast<int8_t>(colorTracks_.size());
    colorTracks_.emplace_back(false, this);
  }
  trackSlot_.fill(-1);
  tracks_.reserve(table.trackMembers.size());
  for (const TrackRow& row : table.trackMembers) {
    const TrackId id = row.id;
    trackSlot_[static_cast<std::size_t>(id)] = static_cast<int8_t>(tracks_.size());
    tracks_.emplace_back(false, this);
  }
}

// Copies settings, tracks, sprites and the edge map. The draw cache, the burst queue and the
// staged run state are not copied, so a clone starts with none of the source's pending bursts.
ParticleSystemEffect::ParticleSystemEffect(const ParticleSystemEffect& other)
    : EffectBase(other),
      table_(other.table_),
      values_(other.values_),
      colorTracks_(other.colorTracks_),
      colorSlot_(other.colorSlot_),
      tracks_(other.tracks_),
      trackSlot_(other.trackSlot_),
      sprites_(other.sprites_),
      edgeMap_(other.edgeMap_),
      edgePeriod_(other.edgePeriod_),
      spriteCaching_(other.spriteCaching_) {
  // The copied tracks came from another effect, so they are pointed at this one before anything
  // uses them.
  for (ColorTrack& t : colorTracks_) t.SetOwner(this);
  for (ScalarTrack& t : tracks_) t.SetOwner(this);
  ResetSpritePixelBudget();
}

ParticleSystemEffect::~ParticleSystemEffect() {
  // The particles read this effect's tracks; end them while those exist.
  ClearParticles();
}

void ParticleSystemEffect::SetSpriteCaching(bool on) {
  spriteCaching_ = on;
  // Cleared in both directions, so sprites kept under the previous setting are not reused.
  drawCache_.Clear();
}

void ParticleSystemEffect::FinishCloneBase() {
  ResetForClone(0);
  SetHandle(0);
}

void ParticleSystemEffect::ApplyDefaults() {
  // Base defaults come first, then the type's rows. Both go through SetProperty, so an additive
  // default other than 0 also reaches the host.
  for (const BaseDefaultRow& row : table_->baseDefaults) SetProperty(row.key, &row.value);
  InOrder(table_->properties, table_->defaultOrder, [&](const PropertyRow& row) {
    const float slot = DefaultSlot(row);
    SetProperty(row.key, &slot);
  });
  // Stored without the setter's notification: a type that bursts notifies
  // its construction as one that does not, and no burst row has a side
  // effect to run.
  for (const PropertyRow& row : table_->bursts) {
    const float slot = DefaultSlot(row);
    StoreProperty(row, &slot);
  }
}

// --- properties ---

const PropertyRow* ParticleSystemEffect::FindRow(const char* key) const {
  // The type's rows are searched before the burst rows, so a key present in both would resolve to
  // the type's row.
  for (const PropertyRow& row : table_->properties) {
    if (IsKey(key, row.key)) return &row;
  }
  for (const PropertyRow& row : table_->bursts) {
    if (IsKey(key, row.key)) return &row;
  }
  return nullptr;
}

// Unpacks one slot by storage kind. Writing a float value sets current as well as base, so the new
// value counts at once and lasts until an over-time track next yields a factor for it. Returns
// false for text, which is loaded by a command instead.
bool ParticleSystemEffect::StoreProperty(const PropertyRow& row, const float* slot) {
  ParamValue& value = MutableValue(row.param);
  const float v = *slot;
  switch (row.storage) {
    // Paired and plain floats are stored alike and differ only when read: ReadProperty reports
    // current for the first and base for the second.
    case Storage::kPaired:
    case Storage::kFloat:
      value.base = value.current = v;
      return true;
    case Storage::kPerFrame:
      value.base = value.current = v;
      value.perFrame = PerFrameValue(v, host_->GetFrameRate());
      return true;
    case Storage::kFlag:
      value.integer = SlotBits(slot);
      return true;
    case Storage::kHalfPeriod: {
      value.integer = TruncateToInt32(v);
      // A frame rate of 0 (or below) has no per-frame half period; the last
      // one stays rather than dividing by zero.
      const int32_t rate = host_->GetFrameRate();
      // Integer division: 1000 at a frame rate of 30 gives 33, and a value below the rate gives 0.
      if (rate > 0) value.perFrameInteger = value.integer / rate;
      return true;
    }
    case Storage::kByte:
      value.integer = SlotByte(slot);
      return true;
    case Storage::kInteger:
      value.integer = TruncateToInt32(v);
      return true;
    case Storage::kBounded:
      // Truncated before it is bounded, so with bounds 1 to 5 a written 3.9 becomes 3 and 9.2
      // becomes 5. The row's minimum must not exceed its maximum.
      value.integer = std::clamp(TruncateToInt32(v), row.minimum, row.maximum);
      return true;
    case Storage::kText:
      return false;
  }
  return false;
}

void ParticleSystemEffect::ReadProperty(const PropertyRow& row, float* slot) const {
  const ParamValue& value = Value(row.param);
  switch (row.storage) {
    case Storage::kPaired:
      *slot = value.current;
      break;
    // Reports what was written, even while a track is moving current and the per-frame value.
    case Storage::kPerFrame:
    case Storage::kFloat:
      *slot = value.base;
      break;
    case Storage::kFlag:
      SetSlotBits(slot, value.integer);
      break;
    case Storage::kHalfPeriod:
    case Storage::kInteger:
    case Storage::kBounded:
      *slot = static_cast<float>(value.integer);
      break;
    case Storage::kByte:
      // Any stored byte other than 0 reads back as 1.
      SetSlotByte(slot, value.integer != 0 ? 1 : 0);
      break;
    // Leaves the slot alone; GetProperty answers text itself before it would call this.
    case Storage::kText:
      break;
  }
}

bool ParticleSystemEffect::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  // The base class is asked first, so a key it accepts never reaches the type's rows.
  if (EffectBase::SetProperty(key, value)) return true;
  if (table_->drawsImages && IsKey(key, kAttachImage)) {
    // Slots outside 1..10 are accepted and change nothing (SpriteList::Attach).
    AttachImageRecord record;
    // For this key the pointer leads to a whole AttachImageRecord, not to one float. Copying the
    // bytes avoids reading the record through a pointer of the wrong type.
    std::memcpy(&record, value, sizeof record);
    drawCache_.Clear();
    sprites_.Attach(record.slot, record.bits, record.width, record.height, record.stride);
  } else {
    const PropertyRow* row = FindRow(key);
    if (row == nullptr || !StoreProperty(*row, value)) return false;
    // Tested on the stored integer, after StoreProperty has unpacked the slot. Only switching
    // additive on calls the host here.
    if (row->param == Param::Additive && Value(Param::Additive).integer != 0) {
      host_->SetHostFlag(kHostFlagAdditive);
      RequestColorFeatures();
    }
  }
  NotifyModified();
  return true;
}

bool ParticleSystemEffect::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (EffectBase::GetProperty(key, value)) return true;
  // Reached only when the base class does not know the key; an unknown key gives false.
  const PropertyRow* row = FindRow(key);
  if (row == nullptr) return false;
  if (row->storage == Storage::kText) {
    // The slot addresses the caller's 260-character buffer (the editor
    // companion's text field): the text as saved, in the ANSI code page.
    CopyText(reinterpret_cast<char*>(value), SequencePathText().c_str(), kPathBufferSize);
    return true;
  }
  ReadProperty(*row, value);
  return true;
}

// --- commands and the sprite list ---

int32_t ParticleSystemEffect::DoCommand(const char* key, void* argument) {
  if (key == nullptr || argument == nullptr) return 0;
  // What the argument points at depends on the key: text, wide text or an integer. The base class
  // is asked first, then the image commands, then the type's own; 0 means that none of them knew
  // the key.
  if (EffectBase::DoCommand(key, argument) != 0) return 1;
  // A type without images passes even the image keys to DoTypeCommand.
  if (!table_->drawsImages) {
    if (!DoTypeCommand(key, argument)) return 0;
  } else if (IsKey(key, kAddImage)) {
    WideChar path[kPathBufferSize];
    AnsiToWide(static_cast<const char*>(argument), path, kPathBufferSize);
    AddImage(path, kEmptyWide);
  } else if (IsKey(key, kAddImageWide)) {
    AddImage(static_cast<const WideChar*>(argument), kEmptyWide);
  } else if (IsKey(key, kRemoveImage)) {
    int32_t index;
    // Copied as bytes, so the argument needs no particular alignment.
    std::memcpy(&index, argument, sizeof index);
    // The result is not passed on: a command that was recognised returns 1 whether or not the list
    // changed.
    RemoveImage(index);
  } else if (!DoTypeCommand(key, argument)) {
    return 0;
  }
  // Images may have been added, removed or loaded.
  drawCache_.Clear();
  NotifyModified();
  return 1;
}

// For types with no commands of their own. False makes DoCommand return 0 without clearing the
// cache or notifying.
bool ParticleSystemEffect::DoTypeCommand(const char*, void*) { return false; }

// Every change of the sprite list drops the resampled sprites first. A type
// that draws no images keeps its list empty.
int32_t ParticleSystemEffect::AddImage(const WideChar* path, const WideChar* secondPath) {
  if (!table_->drawsImages) return 0;
  drawCache_.Clear();
  return sprites_.AddImage(path, secondPath);
}
int32_t ParticleSystemEffect::AddImageNarrow(const char* path, const char* secondPath) {
  if (!table_->drawsImages) return 0;
  drawCache_.Clear();
  return sprites_.AddImageNarrow(path, secondPath);
}
int32_t ParticleSystemEffect::AddResourceImage(const char* name, int32_t id) {
  if (!table_->drawsImages) return 0;
  drawCache_.Clear();
  return sprites_.AddResourceImage(name, id);
}
int32_t ParticleSystemEffect::RemoveImage(int32_t index) {
  if (!table_->drawsImages) return 0;
  drawCache_.Clear();
  return sprites_.RemoveImage(index);
}
void ParticleSystemEffect::ListFiles(FileEntry* list, int32_t* count) { sprites_.ListFiles(list, count); }
void ParticleSystemEffect::ListFullPaths(FileEntry* list, int32_t* count) { sprites_.ListFullPaths(list, count); }
void ParticleSystemEffect::ReplaceFiles(const FileNamePair* pairs, int32_t count) {
  drawCache_.Clear();
  sprites_.ReplaceFiles(pairs, count);
}
bool ParticleSystemEffect::WriteFileReferences(DomElement* node) {
  const WideChar* shapeName = shape_ != nullptr ? shape_->GetTypeName() : kEmptyWide;
  sprites_.WriteFileReferences(node, GetKindName(), shapeName);
  return true;
}

// --- what the particles read ---

bool ParticleSystemEffect::HasVelocityKeys(int32_t burstMark) const {
  // Asks for the track this record follows, so a burst child is judged by the burst's velocity
  // track. A track without keys counts the same as none.
  const ScalarTrack* t = LifeTrack(TrackId::VelocityOverLife, burstMark);
  return t != nullptr && t->GetKeyCount() > 0;
}

const ColorTrack* ParticleSystemEffect::LifeColor(int32_t burstMark) const {
  return ColorTrackOf(burst_mark::IsChild(burstMark) ? ColorTrackId::BurstColorOverLife : ColorTrackId::ColorOverLife);
}

const ScalarTrack* ParticleSystemEffect::LifeTrack(TrackId id, int32_t burstMark) const {
  // Burst children have tracks of their own for size and velocity only. For other ids they get
  // null, which ApplyFlightLifeTracks takes as no change, so a child's gravity does not follow
  // GravityOverLife.
  if (!burst_mark::IsChild(burstMark)) return Track(id);
  switch (id) {
    case TrackId::SizeOverLife:
      return Track(TrackId::BurstSizeOverLife);
    case TrackId::VelocityOverLife:
      return Track(TrackId::BurstVelocityOverLife);
    default:
      return nullptr;
  }
}

// --- bursts ---

void ParticleSystemEffect::OfferBurst(ParticleBase& r, int32_t& mark, bool bounced, BurstStarter starter) {
  // Flashes and records that have already burst are turned away, and so are records at the
  // generation limit: with BurstGenerations at 2, generations 0 and 1 may burst and generation 2
  // may not.
  if (burst_mark::IsFlash(mark) || burst_mark::IsSpent(mark) ||
      burst_mark::Generation(mark) >= Integer(Param::BurstGenerations)) {
    return;
  }
  const bool onBounce = bounced && Integer(Param::BurstOnBounce) != 0;
  const bool onDeath = r.age >= r.lifetime && Integer(Param::BurstOnDeath) != 0;
  if (!onBounce && !onDeath) return;
  // The flash takes a place of its own, so 8 children with a flash ask the queue for 9.
  // ReleaseBursts must make the same number.
  const int32_t children = Integer(Param::BurstCount) + (Value(Param::BurstFlash).base > 0.0f ? 1 : 0);
  // Refused before the mark changes, so the record is not spent by a burst that was never queued.
  if (!burstQueue_.Accepts(children)) return;
  // Set whichever event set off the burst, so a record that burst on a bounce does not burst again
  // when it dies.
  mark |= burst_mark::kSpent;
  burstQueue_.Push(ParticleKind(), r, starter, children);
  // Ends with this update's sweep, drawn once more where it bounced.
  if (onBounce && r.lifetime > r.age) r.lifetime = r.age;
}

void ParticleSystemEffect::ReleaseBursts() {
  if (burstQueue_.Empty()) return;
  // Taken out first: the children of a burst cut short by the limit or by
  // memory are not made in a later update.
  BurstQueue queue;
  queue.Swap(burstQueue_);
  const BurstBirths births(*this);
  // The same test as in OfferBurst, so the number of births matches the number the queue accepted.
  const bool flash = Value(Param::BurstFlash).base > 0.0f;
  const int32_t count = Integer(Param::BurstCount);
  for (const BurstQueue::Entry& entry : queue.Entries()) {
    // Index -1 stands for the flash and 0 to count - 1 for the children. With a count of 3 and a
    // flash the starter is called with -1, 0, 1 and 2.
    for (int32_t i = flash ? -1 : 0; i < count; ++i) {
      ParticleBase* child = AddParticle();
      // Leaving here drops the remaining entries too, as they live in the local queue.
      if (child == nullptr) return;
      entry.starter(*child, queue.State(entry), i, births);
    }
  }
}

void ParticleSystemEffect::DrawBurstPart(Point2 position, float size, float sizeAtBirth, const uint8_t colour[4],
                                         int32_t mark, int32_t age, int32_t lifetime) {
  // A flash is drawn from its birth size and does not get a glow.
  if (burst_mark::IsFlash(mark)) {
    burstDrawing_.Flash(position, sizeAtBirth, colour, age, lifetime);
    return;
  }
  const float glow = Value(Param::BurstGlow).base * ec::kBirthScale;
  // Written as a negation so that a NaN glow also draws nothing.
  if (!(glow > 0.0f)) return;
  // The glow follows the child's size over life.
  const float grown = sizeAtBirth > 0.0f ? glow * (size / sizeAtBirth) : glow;
  // A scaled glow of 4 on a child shrunk to half its birth size is drawn as 2. With a birth size
  // of 0 the glow is used as it is, which avoids dividing by zero.
  burstDrawing_.Glow(position, size, grown, colour, age, lifetime);
}

bool ParticleSystemEffect::EdgeTestAllowed() const {
  return Integer(Param::EdgeInteraction) != 0 && host_->IsAnalysisEnabled();
}

// --- per-frame update ---

void ParticleSystemEffect::RequestColorFeatures() {
  host_->RequestHostFeature(kHostFeatureColorBlending);
  host_->RequestHostFeature(kHostFeatureColorAnimation);
}

// For a rate the track value is the rate itself; for the other targets it is a factor on the base
// value. Starting from base each time keeps the factors of successive frames from multiplying up.
void ParticleSystemEffect::ApplyOverTime(const OverTimeRow& row, float v) {
  switch (row.target) {
    case OverTimeTarget::Rate: {
      const int32_t k = TruncateToInt32(v);
      // Two zeros mean that nothing is emitted, and they keep k out of the division below.
      if (k <= 0) {
        particlesPerEmission_ = 0;
        framesBetweenEmissions_ = 0;
        return;
      }
      // Without a positive frame rate there is no schedule to compute; the
      // last one stays rather than dividing by zero.
      const int32_t f = host_->GetFrameRate();
      if (f <= 0) return;
      // Below one particle per frame the gap between emissions is stretched: k = 10 at f = 30
      // gives one particle every 3 frames. The gap is rounded down, so k = 20 gives one every
      // frame.
      if (k < f) {
        particlesPerEmission_ = 1;
        framesBetweenEmissions_ = f / k;
      } else {
        // From the frame rate upwards the count per frame grows instead: k = 100 at f = 30 gives 3
        // particles each frame, again rounded down.
        particlesPerEmission_ = k / f;
        framesBetweenEmissions_ = 1;
      }
      return;
    }
    case OverTimeTarget::Limit:
      // A base limit of 200 with a track value of 0.5 gives 100.
      limit_ = TruncateToInt32(static_cast<float>(baseLimit_) * v);
      return;
    case OverTimeTarget::Lifetime:
      lifetime_ = TruncateToInt32(static_cast<float>(baseLifetime_) * v);
      return;
    case OverTimeTarget::LifetimeVariation:
      lifetimeVariation_ = baseLifetimeVariation_ * v;
      return;
    case OverTimeTarget::Param: {
      ParamValue& value = MutableValue(row.param);
      value.current = value.base * v;
      return;
    }
    case OverTimeTarget::PerFrameParam: {
      ParamValue& value = MutableValue(row.param);
      value.current = value.base * v;
      // The per-frame value is derived from current, so it has to be formed again after current
      // changes.
      value.perFrame = PerFrameValue(value.current, host_->GetFrameRate());
      return;
    }
  }
}

void ParticleSystemEffect::PerFrameFromCurrent() {
  for (const PropertyRow& row : table_->properties) {
    // Other kinds have no per-frame float to bring up to date.
    if (row.storage != Storage::kPerFrame) continue;
    ParamValue& value = MutableValue(row.param);
    value.perFrame = PerFrameValue(value.current, host_->GetFrameRate());
  }
}

int32_t ParticleSystemEffect::UpdateFrame(int32_t frame) {
  ForgetResampledSprites();
  // Has to run before the particles do, so that births and motion in this frame use this frame's
  // values.
  UpdateOverTime(frame);
  ResetSpritePixelBudget();
  const int32_t counter = AnalysisCounter(frame);
  const int32_t period = GetEdgePeriod();
  // With a period of 5 the map is refreshed at counters 0, 5, 10 and so on. The test for 0 stands
  // before the remainder because a remainder by zero is undefined. Prerolling leaves the map to
  // BeginPreroll.
  if (Integer(Param::EdgeInteraction) != 0 && period != 0 && host_->IsAnalysisEnabled() && counter % period == 0 &&
      !IsPrerolling()) {
    RefreshEdgeMap(frame);
  }
  // Comes after the budget was reset, because burst drawing is handed that same budget.
  if (BurstsOn()) burstDrawing_.Begin(host_, SpritePixelBudget());
  BeginParticles();
  const int32_t result = EffectBase::Update(frame);
  // Children are added after the base class has run the existing particles, so they are not moved
  // or aged in the update that creates them.
  ReleaseBursts();
  return result;
}

void ParticleSystemEffect::UpdateOverTime(int32_t frame) {
  const int32_t n = host_->GetDefaultTimeBase();
  // Without a positive time base there is no track time, and the current values stay as they are.
  if (n <= 0) return;
  // Track time is a share of the time base: frame 15 with a base of 60 gives 0.25.
  const float t = static_cast<float>(frame) / static_cast<float>(n);
  for (const OverTimeRow& row : table_->overTime) {
    const ScalarTrack* track = Track(row.track);
    float v = 1.0f;
    // A track that yields no value leaves its target at the last value set.
    if (track != nullptr && track->Evaluate(t, &v)) ApplyOverTime(row, v);
  }
}

int32_t ParticleSystemEffect::AnalysisCounter(int32_t frame) const {
  float step = host_->GetFrameStep();
  // A step of 0 or NaN would make every counter saturate or vanish; such a
  // host is taken to step one frame at a time.
  if (step == 0.0f || std::isnan(step)) step = 1.0f;
  // Counts steps rather than frames: with a step of 2, frame 10 has counter 5. The edge period is
  // measured in these steps.
  return TruncateToInt32(static_cast<float>(frame) / step);
}

// Tells ahead of an update whether it would read the picture. The conditions repeat those of
// UpdateFrame apart from prerolling, so the two have to be changed together.
bool ParticleSystemEffect::ReadsFrameAt(int32_t frame) const {
  if (Integer(Param::EdgeInteraction) == 0) return false;
  const int32_t period = GetEdgePeriod();
  if (period == 0 || AnalysisCounter(frame) % period != 0 || !host_->IsAnalysisEnabled()) return false;
  // A map already taken at this frame or a later one needs no new reading.
  return edgeMap_.LastEdgeTime() < frame;
}

void ParticleSystemEffect::RefreshEdgeMap(int32_t frame) {
  const int32_t before = edgeMap_.LastEdgeTime();
  edgeMap_.Refresh(host_, frame, Integer(Param::KernelOrientation));
  // An unchanged time means that Refresh made no new map, so there is no work to count.
  if (edgeMap_.LastEdgeTime() == before) return;
  const Bitmap& map = edgeMap_.Image();
  // Widened to 64 bits before multiplying, so the pixel count of a large picture cannot overflow.
  CountWork(static_cast<int64_t>(map.GetWidth()) * map.GetHeight() / kEdgePixelsPerWork);
}

void ParticleSystemEffect::BeginPreroll(int32_t frame) {
  // The period only decides here whether edges are used at all; the capture that follows does not
  // wait for a counter that is a multiple of it.
  if (Integer(Param::EdgeInteraction) == 0 || GetEdgePeriod() == 0 || !host_->IsAnalysisEnabled()) return;
  edgeMap_.Capture(host_, frame, Integer(Param::KernelOrientation));
  const Bitmap& map = edgeMap_.Image();
  CountWork(static_cast<int64_t>(map.GetWidth()) * map.GetHeight() / kEdgePixelsPerWork);
}

void ParticleSystemEffect::ResetSpritePixelBudget() {
  int32_t width = 0;
  int32_t height = 0;
  // Without a host the budget is started for a frame of 0 by 0.
  if (host_ != nullptr) host_->GetFrameSize(&width, &height);
  spriteBudget_.Start(width, height);
}

// Does the sprite preparation of UpdateFrame without advancing the particles.
void ParticleSystemEffect::StartSpriteFrame() {
  ForgetResampledSprites();
  ResetSpritePixelBudget();
}

void ParticleSystemEffect::ResetRun() {
  drawCache_.Clear();
  burstQueue_.Clear();
  edgeMap_.Reset();
  // Undoes what the over-time tracks did to the values. The per-frame values are derived from
  // current, so they are formed again only after this loop.
  for (ParamValue& v : values_) v.current = v.base;
  PerFrameFromCurrent();
}

void ParticleSystemEffect::WriteRunState(StateWriter& out) const {
  // No count is written, so the layout depends on the number of parameters, and StageRunState has
  // to read in the same order: values first, then the edge map.
  for (const ParamValue& v : values_) out.F32(v.current);
  edgeMap_.WriteState(out);
}

// Reads into staging members only, so input that breaks off halfway leaves the running effect as
// it was. CommitRunState may follow only when this returned true.
bool ParticleSystemEffect::StageRunState(StateReader& in) {
  for (float& current : stagedCurrent_) current = in.F32();
  stagedEdgeMap_ = EdgeMap();
  // The edge map is not read once the values have failed.
  return in.Ok() && stagedEdgeMap_.ReadState(in);
}

void ParticleSystemEffect::CommitRunState() noexcept {
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i].current = stagedCurrent_[i];
  edgeMap_ = std::move(stagedEdgeMap_);
  // Puts the moved-from map back into a defined, empty state.
  stagedEdgeMap_.Reset();
}

// --- persistence ---

float ParticleSystemEffect::SavedSlot(const PropertyRow& row) const {
  // Gives the value in the form LoadRows starts from: integer bits for flags and bytes, a float
  // for the rest. An attribute missing from the document therefore leaves the property as it is.
  const ParamValue& value = Value(row.param);
  float slot = value.base;
  switch (row.storage) {
    case Storage::kFlag:
    case Storage::kByte:
      SetSlotBits(&slot, value.integer);
      break;
    case Storage::kHalfPeriod:
    case Storage::kInteger:
    case Storage::kBounded:
      slot = static_cast<float>(value.integer);
      break;
    default:
      break;
  }
  return slot;
}

void ParticleSystemEffect::SaveRows(DomElement* node, const char* elementKey, std::span<const PropertyRow> rows) {
  XmlNode xml;
  DomRef<DomElement> element(xml.CreateChild(node, elementKey));
  // If the element cannot be created, the rows are passed over and the rest of the save goes on.
  if (!element) return;
  xml.Select(element.get());
  for (const PropertyRow& row : rows) {
    const ParamValue& value = Value(row.param);
    if (row.storage == Storage::kText) {
      xml.SetString(row.key, SequencePathText().c_str());
    } else if (SaveForm(row.storage) == DocForm::kInt) {
      xml.SetInt(row.key, value.integer);
    } else {
      // Writes base, so saving in the middle of an animation does not store an animated value.
      xml.SetFloat(row.key, value.base);
    }
  }
  xml.Finish();
}

int32_t ParticleSystemEffect::Save(DomElement* node) {
  EffectBase::Save(node);
  SaveRows(node, kEffectElement, table_->properties);
  for (const SpriteEntry& entry : sprites_.Entries()) {
    XmlNode xml;
    DomRef<DomElement> element(xml.CreateChild(node, kFileReference));
    if (!element) continue;
    xml.Select(element.get());
    xml.SetWideString(kImagePath, entry.imagePath.c_str());
    xml.SetWideString(kSecondImagePath, entry.secondImagePath.c_str());
    // A resource sprite has no path; without its name and id a save and
    // load would drop it. Load reads these two and prefers them.
    if (!entry.resourceName.empty()) {
      xml.SetString(kResourceName, entry.resourceName.c_str());
      xml.SetInt(kResourceId, entry.resourceId);
    }
    xml.Finish();
  }
  // Needs no null check: these ids come from the same table list the constructor made the tracks
  // from.
  for (const ColorTrackId id : table_->colorTracks) ColorTrackOf(id)->Save(node, ColorTrackKey(id));
  InTrackOrder(*table_, table_->trackSaveOrder, [&](TrackId id) {
    // The save order may name a track this type does not have; it is passed over.
    if (const ScalarTrack* t = Track(id)) t->Save(node, TrackKey(id));
  });
  // After everything a host may read by position.
  if (!table_->bursts.empty()) SaveRows(node, kBurstElement, table_->bursts);
  return 1;
}

// Properties: read into locals that start at what Save would write now,
// then applied through SetProperty so that loading has the side effects of
// editing.
void ParticleSystemEffect::LoadRows(DomElement* node, const char* elementKey, std::span<const PropertyRow> rows,
                                    std::span<const char* const> readOrder, std::span<const char* const> applyOrder) {
  XmlNode xml;
  DomRef<DomElement> element(xml.FindChild(node, elementKey));
  if (!element) return;
  xml.Select(element.get());
  // One slot for each parameter, indexed by it, so the rows can be read in one order and applied
  // in another. A key in the apply order must also be in the read order, or the 0 set here would
  // be applied.
  std::array<float, kParamCount> slots{};
  WideChar path[kPathBufferSize] = {0};
  InOrder(rows, readOrder, [&](const PropertyRow& row) {
    float& slot = slots[static_cast<std::size_t>(row.param)];
    if (row.storage == Storage::kText) {
      AnsiToWide(SequencePathText().c_str(), path, kPathBufferSize);
      // The length leaves room for the terminator. All text rows share this one buffer, so a row
      // set can carry one text.
      xml.GetWideString(row.key, path, kPathBufferSize - 1);
    } else if (LoadForm(row.storage) == DocForm::kInt) {
      const float saved = SavedSlot(row);
      int32_t local = SlotBits(&saved);
      xml.GetInt(row.key, &local);
      if (row.storage == Storage::kByte) {
        SetSlotBits(&slot, 0);
        // Keeps the low 8 bits, so a saved 257 loads as 1.
        SetSlotByte(&slot, static_cast<uint8_t>(static_cast<uint32_t>(local) & 0xFFu));
      } else {
        SetSlotBits(&slot, local);
      }
    } else {
      slot = SavedSlot(row);
      xml.GetFloat(row.key, &slot);
    }
  });
  xml.Finish();
  element.reset();
  // A second pass, so every value is read before the side effects of applying one can change what
  // a later row would start from.
  InOrder(rows, applyOrder, [&](const PropertyRow& row) {
    if (row.storage == Storage::kText) {
      DoCommand(kLoadSequenceWide, path);
    } else {
      SetProperty(row.key, &slots[static_cast<std::size_t>(row.param)]);
    }
  });
}

int32_t ParticleSystemEffect::Load(DomElement* node) {
  EffectBase::Load(node);

  LoadRows(node, kEffectElement, table_->properties, table_->loadReadOrder, table_->loadApplyOrder);

  // Sprites, appended to the list (a type that draws none has no list).
  if (table_->drawsImages) {
    XmlNode xml;
    DomRef<DomElementList> list(xml.FindChildren(node, kFileReference));
    if (list) {
      int32_t n = 0;
      // If the call fails, n stays 0 and no sprite is loaded.
      list->GetLength(&n);
      for (int32_t i = 0; i < n; ++i) {
        DomElement* next = nullptr;
        list->NextNode(&next);
        if (next == nullptr) break;
        DomRef<DomElement> element(next);
        // Declared inside the loop so that each entry starts empty; otherwise an attribute missing
        // here would keep the previous sprite's text.
        WideChar imagePath[kPathBufferSize] = {0};
        WideChar secondPath[kPathBufferSize] = {0};
        char resourceName[kPathBufferSize] = {0};
        int32_t resourceId = 0;
        xml.Select(element.get());
        xml.GetWideString(kImagePath, imagePath, kPathBufferSize - 1);
        xml.GetWideString(kSecondImagePath, secondPath, kPathBufferSize - 1);
        xml.GetString(kResourceName, resourceName, kPathBufferSize - 1);
        xml.GetInt(kResourceId, &resourceId);
        xml.Finish();
        element.reset();
        // The resource name wins over a path, and an entry with neither is passed over.
        if (resourceName[0] != 0) {
          AddResourceImage(resourceName, resourceId);
        } else if (imagePath[0] != 0) {
          AddImage(imagePath, secondPath);
        }
      }
    }
  }

  // Tracks: every one is loaded whatever the others reported.
  bool anyTrack = false;
  for (const ColorTrackId id : table_->colorTracks) {
    const int8_t slot = colorSlot_[static_cast<std::size_t>(id)];
    // Load stands first in the condition, so a track that loaded earlier cannot cause the next one
    // to be skipped.
    if (colorTracks_[static_cast<std::size_t>(slot)].Load(node, ColorTrackKey(id))) anyTrack = true;
  }
  // Must stay ahead of the scalar tracks: up to here anyTrack can only have come from a colour
  // track, and only those need the host's colour features.
  if (anyTrack) RequestColorFeatures();
  InTrackOrder(*table_, table_->trackLoadOrder, [&](TrackId id) {
    const int8_t slot = trackSlot_[static_cast<std::size_t>(id)];
    // The slot is tested first because -1, for a track the type lacks, would index outside the
    // vector.
    if (slot >= 0 && tracks_[static_cast<std::size_t>(slot)].Load(node, TrackKey(id))) anyTrack = true;
  });
  if (anyTrack) MarkAnimated(1);
  if (!table_->bursts.empty()) {
    // Empty orders make both passes follow row order.
    LoadRows(node, kBurstElement, table_->bursts, {}, {});
  }
  return 1;
}

// --- track editing ---

bool ParticleSystemEffect::SelectTrack(const char* trackKey, ScalarTrack** track, ColorTrack** color) {
  *track = nullptr;
  *color = nullptr;
  // On success exactly one of the two pointers is set, so callers test color and otherwise use
  // track. The pointers lead into vectors that are filled in the constructor and not resized here
  // afterwards.
  for (const ColorTrackId id : table_->colorTracks) {
    if (IsKey(trackKey, ColorTrackKey(id))) {
      *color = &colorTracks_[static_cast<std::size_t>(colorSlot_[static_cast<std::size_t>(id)])];
      return true;
    }
  }
  for (const TrackRow& row : table_->trackMembers) {
    const TrackId id = row.id;
    if (IsKey(trackKey, TrackKey(id))) {
      *track = &tracks_[static_cast<std::size_t>(trackSlot_[static_cast<std::size_t>(id)])];
      return true;
    }
  }
  return false;
}

int32_t ParticleSystemEffect::InsertKey(const char* trackKey, float time, const float* value) {
  if (trackKey == nullptr || value == nullptr) return 0;
  // Reported before the key is matched: an unknown track key still counts.
  MarkAnimated(1);
  ScalarTrack* track;
  ColorTrack* color;
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  // A colour track reads four floats from value and a scalar track one, so the caller's array has
  // to match the key.
  if (color != nullptr) {
    color->Insert(time, ColorKey{value[0], value[1], value[2], value[3]});
  } else {
    track->Insert(time, ScalarKey{value[0]});
  }
  NotifyModified();
  return 1;
}

int32_t ParticleSystemEffect::RemoveKeyAt(const char* trackKey, int32_t index) {
  if (trackKey == nullptr) return 0;
  ScalarTrack* track;
  ColorTrack* color;
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  const bool removed = color != nullptr ? color->EraseAt(index) : track->EraseAt(index);
  // Nothing was erased, so no change is reported.
  if (!removed) return 0;
  NotifyModified();
  return 1;
}

int32_t ParticleSystemEffect::GetKeyAtTime(const char* trackKey, float time, float* output) {
  if (trackKey == nullptr || output == nullptr) return 0;
  ScalarTrack* track;
  ColorTrack* color;
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  if (color != nullptr) {
    float c[4];
    // Evaluated into a local array, so the output is untouched when the track yields no value.
    if (!color->Evaluate(time, &c[0], &c[1], &c[2], &c[3])) return 0;
    std::copy(c, c + 4, output);
    return 1;
  }
  float v = 1.0f;
  if (!track->Evaluate(time, &v)) return 0;
  *output = v;
  return 1;
}

int32_t ParticleSystemEffect::ClearKeys(const char* trackKey) {
  if (trackKey == nullptr) return 0;
  ScalarTrack* track;
  ColorTrack* color;
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  if (color != nullptr) {
    color->Clear();
  } else {
    track->Clear();
  }
  NotifyModified();
  return 1;
}

int32_t ParticleSystemEffect::GetKeyCount(const char* trackKey) {
  if (trackKey == nullptr) return 0;
  ScalarTrack* track;
  ColorTrack* color;
  // An unknown key gives 0, the same answer as a track without keys.
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  return color != nullptr ? color->GetKeyCount() : track->GetKeyCount();
}

int32_t ParticleSystemEffect::GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) {
  if (trackKey == nullptr || time == nullptr || output == nullptr) return 0;
  ScalarTrack* track;
  ColorTrack* color;
  if (!SelectTrack(trackKey, &track, &color)) return 0;
  // The output needs room for four floats for a colour track and for one otherwise.
  if (color != nullptr) {
    ColorKey key;
    if (!color->GetKeyByIndex(index, time, &key)) return 0;
    output[0] = key.red;
    output[1] = key.green;
    output[2] = key.blue;
    output[3] = key.alpha;
    return 1;
  }
  ScalarKey key;
  if (!track->GetKeyByIndex(index, time, &key)) return 0;
  output[0] = key.value;
  return 1;
}

}  // namespace motes
