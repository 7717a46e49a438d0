#include "model/effect_base.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "model/numeric.h"
#include "model/object_handle.h"
#include "model/particle_base.h"
#include "model/record_kind.h"
#include "model/state_reader.h"
#include "model/state_writer.h"
#include "model/xml_node.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"

namespace motes {
namespace {

// The first bytes of every snapshot ("MOTS" in memory), and the layout's
// version: a change to what a snapshot holds or how takes the next number.
constexpr uint32_t kStateMagic = 0x53544F4Du;
constexpr uint32_t kStateVersion = 3;

}  // namespace

// The type name is kept as a pointer, so the string must outlive the effect. wideTypeName_ is
// built from typeName_ and relies on that member being declared first, because members are
// initialised in declaration order.
EffectBase::EffectBase(void* hostContext, const char* typeName, void* owner)
    : host_(static_cast<HostServices*>(hostContext)),
      owner_(owner),
      handle_(NextObjectHandle()),
      typeName_(typeName ? typeName : ""),
      wideTypeName_(WidenAscii(typeName_)) {}

// The pool, countdown, birth index, work count and drawing flag are left out and so take their
// in-class initial values. The handle is copied, so a clone shares its source's handle until
// SetHandle gives it another.
EffectBase::EffectBase(const EffectBase& other)
    : EffectObject(other),
      EditableObject(other),
      host_(other.host_),
      owner_(other.owner_),
      shape_(other.shape_),
      handle_(other.handle_),
      baseLifetime_(other.baseLifetime_),
      lifetime_(other.lifetime_),
      baseLifetimeVariation_(other.baseLifetimeVariation_),
      lifetimeVariation_(other.lifetimeVariation_),
      baseLimit_(other.baseLimit_),
      limit_(other.limit_),
      particleTag_(other.particleTag_),
      baseParticlesPerEmission_(other.baseParticlesPerEmission_),
      baseFramesBetweenEmissions_(other.baseFramesBetweenEmissions_),
      particlesPerEmission_(other.particlesPerEmission_),
      framesBetweenEmissions_(other.framesBetweenEmissions_),
      preroll_(other.preroll_),
      typeName_(other.typeName_),
      wideTypeName_(other.wideTypeName_),
      animated_(other.animated_) {}

EffectBase::~EffectBase() { ClearParticles(); }

// The variation is the one key that keeps its fraction. Every other key goes through truncation,
// so 12.9 is stored as 12 and -0.5 as 0.
bool EffectBase::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (IsKey(key, kLifetimeVariation)) {
    baseLifetimeVariation_ = lifetimeVariation_ = *value;
    NotifyModified();
    return true;
  }
  return SetInteger(key, TruncateToInt32(*value));
}

// Base and current are written together, so an edit takes effect at the next update without
// waiting for a rewind. An unknown key returns before the notification, leaving the host's
// document unmarked.
bool EffectBase::SetInteger(const char* key, int32_t v) {
  if (IsKey(key, kLifetime)) {
    baseLifetime_ = lifetime_ = v;
  } else if (IsKey(key, kLimit)) {
    baseLimit_ = limit_ = std::max(0, v);
  } else if (IsKey(key, kParticleTag)) {
    particleTag_ = v;
  } else if (IsKey(key, kParticlesPerEmission)) {
    baseParticlesPerEmission_ = particlesPerEmission_ = std::max(0, v);
  } else if (IsKey(key, kFramesBetweenEmissions)) {
    baseFramesBetweenEmissions_ = framesBetweenEmissions_ = std::max(0, v);
  } else if (IsKey(key, kPreroll)) {
    preroll_ = std::clamp(v, 0, kMaxPreroll);
  } else {
    return false;
  }
  NotifyModified();
  return true;
}

// Answers the current values, which may differ from what Save writes while a derived update is
// scaling them. Integers past 2^24 lose precision in the float: a tag of 16777217 reads back as
// 16777216.
bool EffectBase::GetProperty(const char* key, float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (IsKey(key, kLifetime)) {
    *value = static_cast<float>(lifetime_);
  } else if (IsKey(key, kLifetimeVariation)) {
    *value = lifetimeVariation_;
  } else if (IsKey(key, kLimit)) {
    *value = static_cast<float>(limit_);
  } else if (IsKey(key, kParticleTag)) {
    *value = static_cast<float>(particleTag_);
  } else if (IsKey(key, kParticlesPerEmission)) {
    *value = static_cast<float>(particlesPerEmission_);
  } else if (IsKey(key, kFramesBetweenEmissions)) {
    *value = static_cast<float>(framesBetweenEmissions_);
  } else if (IsKey(key, kPreroll)) {
    *value = static_cast<float>(preroll_);
  } else {
    return false;
  }
  return true;
}

int32_t EffectBase::DoCommand(const char*, void*) { return 0; }

// Base values are saved so that the frame at which the user happens to save does not leak animated
// values into the document. The answer is 1 even when the child element could not be made.
int32_t EffectBase::Save(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.CreateChild(node, kEffectBase));
  if (!element) return 1;
  xml.Select(element.get());
  xml.SetInt(kLifetime, baseLifetime_);
  xml.SetFloat(kLifetimeVariation, baseLifetimeVariation_);
  xml.SetInt(kLimit, baseLimit_);
  xml.SetInt(kParticleTag, particleTag_);
  xml.SetInt(kParticlesPerEmission, baseParticlesPerEmission_);
  xml.SetInt(kFramesBetweenEmissions, baseFramesBetweenEmissions_);
  xml.SetInt(kPreroll, preroll_);
  xml.Finish();
  return 1;
}

// A document without the child element leaves the effect as it was and still counts as loaded.
// Each local starts from the present value, so a read that writes nothing keeps that property.
int32_t EffectBase::Load(DomElement* node) {
  XmlNode xml;
  DomRef<DomElement> element(xml.FindChild(node, kEffectBase));
  if (!element) return 1;
  xml.Select(element.get());
  // Integers are read as integers: a float would round values past 2^24.
  int32_t lifetime = baseLifetime_;
  float variation = baseLifetimeVariation_;
  int32_t limit = baseLimit_;
  int32_t tag = particleTag_;
  int32_t perEmission = baseParticlesPerEmission_;
  int32_t between = baseFramesBetweenEmissions_;
  int32_t preroll = preroll_;
  xml.GetInt(kLifetime, &lifetime);
  xml.GetFloat(kLifetimeVariation, &variation);
  xml.GetInt(kLimit, &limit);
  xml.GetInt(kParticleTag, &tag);
  xml.GetInt(kParticlesPerEmission, &perEmission);
  xml.GetInt(kFramesBetweenEmissions, &between);
  xml.GetInt(kPreroll, &preroll);
  xml.Finish();
  // Through the base setters, so that loaded values get the same bounds as
  // edited ones.
  SetInteger(kLifetime, lifetime);
  // The qualified call keeps a derived override of SetProperty out of the load.
  EffectBase::SetProperty(kLifetimeVariation, &variation);
  SetInteger(kLimit, limit);
  SetInteger(kParticleTag, tag);
  SetInteger(kParticlesPerEmission, perEmission);
  SetInteger(kFramesBetweenEmissions, between);
  SetInteger(kPreroll, preroll);
  return 1;
}

std::size_t EffectBase::ParticleSideBytes() const { return ParticleKind().sideSize; }

void EffectBase::RelayoutSide(const ParticleBase&, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
                              std::size_t toBytes) const {
  std::memcpy(to, from, std::min(fromBytes, toBytes));
}

ParticleBase* EffectBase::AddParticle() {
  if (static_cast<int64_t>(particles_.size()) >= std::min<int64_t>(limit_, kMaxParticles)) return nullptr;
  if (!particles_.SetKind(&ParticleKind())) return nullptr;
  LayOutSide();
  ParticleBase* p = nullptr;
  if (SideRoom() > 0 && particles_.Reserve(particles_.size() + 1, SideCapacity())) {
    p = CreateParticle(particles_.NextSlot());
  }
  if (p == nullptr) {
    Refuse(1);
    return nullptr;
  }
  particles_.Append(p);
  ++work_;
  return p;
}

int64_t EffectBase::SideRoom() const {
  const std::size_t side = particles_.SideSize();
  if (side == 0) return INT64_MAX;
  const auto most = static_cast<int64_t>(kMaxSideBytes / side);
  return std::max<int64_t>(most - static_cast<int64_t>(particles_.size()), 0);
}

std::size_t EffectBase::SideCapacity() const {
  const std::size_t side = particles_.SideSize();
  return side == 0 ? SIZE_MAX : static_cast<std::size_t>(kMaxSideBytes) / side;
}

void EffectBase::Refuse(int64_t births) {
  refusedBirths_ = static_cast<int32_t>(std::min<int64_t>(int64_t{refusedBirths_} + births, INT32_MAX));
}

bool EffectBase::LayOutSide() {
  const std::size_t bytes = ParticleSideBytes();
  if (particles_.SideSize() == bytes) return true;
  // The live records' side bytes stay within the budget: a layout that
  // would pass it waits (the old one stays) until the population fits.
  if (bytes > 0 && particles_.size() > static_cast<std::size_t>(kMaxSideBytes) / bytes) return false;
  return particles_.SetSideSize(
      bytes,
      [](const ParticleBase& record, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
         std::size_t toBytes, void* context) {
        static_cast<const EffectBase*>(context)->RelayoutSide(record, from, fromBytes, to, toBytes);
      },
      this);
}

int32_t EffectBase::Update(int32_t frame) {
  refusedBirths_ = 0;
  // The side array follows the effect's side size (a trail length edited
  // between frames); when its block cannot be had the old layout stays,
  // which the records read from the pool (SideSize), not from the property.
  if (particles_.Kind() != nullptr) LayOutSide();
  // Emission: every framesBetweenEmissions frames, particlesPerEmission
  // births, as long as the live count stays below the current limit.
  if (particlesPerEmission_ > 0 && framesBetweenEmissions_ > 0 && shape_ != nullptr) {
    if (emissionCountdown_ > framesBetweenEmissions_) emissionCountdown_ = framesBetweenEmissions_;
    if (--emissionCountdown_ <= 0) {
      emissionCountdown_ = framesBetweenEmissions_;
      const int64_t room = std::min<int64_t>(limit_, kMaxParticles) - static_cast<int64_t>(particles_.size());
      int64_t births = std::min<int64_t>({particlesPerEmission_, room, kMaxBirthsPerFrame});
      if (births > 0) {
        const int64_t asked = births;
        if (!particles_.SetKind(&ParticleKind())) {
          births = 0;
        } else {
          // A first kind starts with the kind's side bytes; the side bytes
          // of all the records stay within their budget.
          LayOutSide();
          births = std::min(births, SideRoom());
          // Room for the whole emission at once; when memory runs out, as
          // many as the block already holds.
          const std::size_t wanted = particles_.size() + static_cast<std::size_t>(births);
          if (births > 0 && !particles_.Reserve(wanted, SideCapacity())) {
            births = static_cast<int64_t>(particles_.Capacity() - particles_.size());
          }
        }
        Refuse(asked - births);
      }
      work_ += std::max<int64_t>(births, 0);
      for (int64_t n = 0; n < births; ++n) {
        ParticleBase* p = CreateParticle(particles_.NextSlot());
        if (p == nullptr) {
          Refuse(births - n);
          break;
        }
        particles_.Append(p);
        p->Spawn(frame, nextBirthIndex_);
        nextBirthIndex_ = nextBirthIndex_ == INT32_MAX ? 0 : nextBirthIndex_ + 1;
      }
    }
  }

  // One pass: step, draw, end; survivors keep their order so that normal
  // blending stacks them the same way every frame (RecordKind::update).
  work_ += static_cast<int64_t>(particles_.size());
  if (const RecordKind* kind = particles_.Kind()) kind->update(particles_, frame, drawing_);
  particles_.Trim();
  return 1;
}

// The earlier flag is put back rather than simply true, so a call made while drawing is already
// off leaves it off. The destructor also runs when Update throws.
int32_t EffectBase::Simulate(int32_t frame) {
  // Drawing comes back on however the update ends.
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{drawing_, drawing_};
  drawing_ = false;
  return Update(frame);
}

void EffectBase::Rewind(int32_t firstFrame) {
  prerollRun_ = 0;
  ClearParticles();
  particlesPerEmission_ = baseParticlesPerEmission_;
  framesBetweenEmissions_ = baseFramesBetweenEmissions_;
  lifetime_ = baseLifetime_;
  lifetimeVariation_ = baseLifetimeVariation_;
  limit_ = baseLimit_;
  emissionCountdown_ = 0;
  nextBirthIndex_ = 0;
  ResetRun();
  const int64_t start = std::max<int64_t>(static_cast<int64_t>(firstFrame) - preroll_, INT32_MIN);
  if (start >= firstFrame) return;
  // Back to an ordinary run however the preroll ends.
  struct Preroll {
    bool& flag;
    ~Preroll() { flag = false; }
  } preroll{prerolling_};
  prerolling_ = true;
  // A seek and a render in order rewind alike, so ending early keeps them
  // identical.
  const int64_t workBefore = work_;
  BeginPreroll(static_cast<int32_t>(start));
  for (int64_t f = start; f < firstFrame && work_ - workBefore < kMaxPrerollWork; ++f) {
    const auto frame = static_cast<int32_t>(f);
    if (shape_ != nullptr) shape_->Update(frame);
    Simulate(frame);
    ++prerollRun_;
  }
}

// Unlike Rewind, this leaves the current values as copied and runs no preroll.
void EffectBase::ResetForClone(int32_t) {
  particles_.Clear();
  emissionCountdown_ = 0;
  nextBirthIndex_ = 0;
  drawing_ = true;
}

const char* EffectBase::GetKindName() const { return kSpriteFileKind; }

// --- snapshots ---

void EffectBase::WriteRunState(StateWriter&) const {}
bool EffectBase::StageRunState(StateReader&) { return true; }

// Called once to count and once to write, so its length must not depend on `total`; the fields
// here have fixed widths, and 0 serves in the counting pass. A field added or moved here needs the
// same change in RestoreState and a new version number.
void EffectBase::WriteState(StateWriter& out, uint32_t total) const {
  const RecordKind& kind = ParticleKind();
  out.U32(kStateMagic);
  out.U32(kStateVersion);
  out.U32(total);
  const std::size_t nameLength = std::strlen(typeName_);
  out.U32(static_cast<uint32_t>(nameLength));
  out.Bytes(typeName_, nameLength);
  // The side bytes the population has now (they may follow a property).
  const std::size_t sideSize = particles_.Kind() != nullptr ? particles_.SideSize() : kind.sideSize;
  out.U32(static_cast<uint32_t>(kind.stateSize));
  out.U32(static_cast<uint32_t>(sideSize));
  out.I32(lifetime_);
  out.F32(lifetimeVariation_);
  out.I32(limit_);
  out.I32(particlesPerEmission_);
  out.I32(framesBetweenEmissions_);
  out.I32(emissionCountdown_);
  out.I32(nextBirthIndex_);
  out.U32(static_cast<uint32_t>(particles_.size()));
  // The records as one block: each record's state, then its side bytes.
  const std::size_t each = kind.stateSize + sideSize;
  // With 40 state bytes and 128 side bytes, three records take 3 * 168 = 504 bytes. Without a
  // block the copying is skipped.
  if (unsigned char* block = out.Claim(particles_.size() * each)) {
    for (std::size_t i = 0; i < particles_.size(); ++i, block += each) {
      kind.saveState(*particles_[i], block);
      if (sideSize > 0) std::memcpy(block + kind.stateSize, particles_.SideAt(i), sideSize);
    }
  }
  WriteRunState(out);
}

// A null buffer asks for the size, whatever the capacity. Sizes beyond INT32_MAX cannot be
// expressed in the result and answer 0.
int32_t EffectBase::SaveState(void* buffer, int32_t capacity) {
  StateWriter counter;
  WriteState(counter, 0);
  const std::size_t size = counter.Size();
  if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
  if (buffer == nullptr) return static_cast<int32_t>(size);
  if (capacity < 0 || static_cast<std::size_t>(capacity) < size) return 0;
  StateWriter out(buffer, static_cast<std::size_t>(capacity));
  WriteState(out, static_cast<uint32_t>(size));
  return out.Overflowed() || out.Size() != size ? 0 : static_cast<int32_t>(size);
}

int32_t EffectBase::RestoreState(const void* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  StateReader in(buffer, static_cast<std::size_t>(size));
  if (in.U32() != kStateMagic || in.U32() != kStateVersion || in.U32() != static_cast<uint32_t>(size)) {
    return 0;
  }
  const uint32_t nameLength = in.U32();
  const unsigned char* name = in.Take(nameLength);
  if (name == nullptr || nameLength != std::strlen(typeName_) || std::memcmp(name, typeName_, nameLength) != 0) {
    return 0;
  }
  const RecordKind& kind = ParticleKind();
  if (in.U32() != kind.stateSize) return 0;
  // Side bytes as the population had them; the next update lays them out
  // to the effect's side size if that has changed since.
  const uint32_t sideSize = in.U32();
  const int32_t lifetime = in.I32();
  const float lifetimeVariation = in.F32();
  const int32_t limit = in.I32();
  const int32_t perEmission = in.I32();
  const int32_t between = in.I32();
  const int32_t countdown = in.I32();
  const int32_t nextBirth = in.I32();
  const uint32_t count = in.U32();
  // What no run holds: negative schedules and counters (the decrement of a
  // countdown at the bottom of the range would overflow), more particles
  // than the cap or than the buffer has bytes for.
  if (!in.Ok() || perEmission < 0 || between < 0 || countdown < 0 || nextBirth < 0 ||
      count > static_cast<uint32_t>(kMaxParticles)) {
    return 0;
  }
  const std::size_t each = kind.stateSize + sideSize;
  if (!in.Ok() || (each > 0 && count > in.Remaining() / each)) return 0;

  // The population is rebuilt beside the live one and swapped in only once
  // everything has been read.
  ParticlePool restored;
  restored.SetKind(&kind);
  if (!restored.SetSideSize(sideSize, nullptr, nullptr)) return 0;
  if (count > 0 && !restored.Reserve(count)) return 0;
  const unsigned char* block = in.Take(count * each);
  if (block == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i, block += each) {
    ParticleBase* p = CreateParticle(restored.NextSlot());
    if (p == nullptr) return 0;
    restored.Append(p);
    if (!kind.loadState(*p, block)) return 0;
    if (sideSize > 0) std::memcpy(restored.SideAt(i), block + kind.stateSize, sideSize);
  }
  if (!StageRunState(in) || !in.AtEnd()) return 0;

  particles_.Swap(restored);
  lifetime_ = lifetime;
  lifetimeVariation_ = lifetimeVariation;
  limit_ = limit;
  particlesPerEmission_ = perEmission;
  framesBetweenEmissions_ = between;
  emissionCountdown_ = countdown;
  nextBirthIndex_ = nextBirth;
  CommitRunState();
  return 1;
}

int32_t EffectBase::AddImage(const WideChar*, const WideChar*) { return 0; }
int32_t EffectBase::AddImageNarrow(const char*, const char*) { return 0; }
int32_t EffectBase::AddResourceImage(const char*, int32_t) { return 0; }
int32_t EffectBase::RemoveImage(int32_t) { return 0; }
// The count is left as the caller set it, so it must be initialised before the call.
void EffectBase::ListFiles(FileEntry*, int32_t*) {}
void EffectBase::ListFullPaths(FileEntry*, int32_t*) {}
void EffectBase::ReplaceFiles(const FileNamePair*, int32_t) {}
bool EffectBase::WriteFileReferences(DomElement*) { return true; }

// The base has no tracks, so each key operation answers 0 and leaves its output arguments
// unwritten.
int32_t EffectBase::InsertKey(const char*, float, const float*) { return 0; }
int32_t EffectBase::RemoveKeyAt(const char*, int32_t) { return 0; }
int32_t EffectBase::GetKeyAtTime(const char*, float, float*) { return 0; }
int32_t EffectBase::ClearKeys(const char*) { return 0; }
int32_t EffectBase::GetKeyCount(const char*) { return 0; }
int32_t EffectBase::GetKeyByIndex(const char*, int32_t, float*, float*) { return 0; }
int32_t EffectBase::EvaluatePositionTrack(float, float*, float*) { return 0; }

// The text has static storage, so the pointer stays valid after the effect is gone, and any index
// is accepted.
const WideChar* EffectBase::GetImagePath(int32_t) {
  static const WideChar kEmpty[1] = {0};
  return kEmpty;
}

}  // namespace motes
