#include "model/effect_base.h"

#include <algorithm>
#include <cstring>

#include "model/emitter_shape.h"
#include "model/keys.h"
#include "model/numeric.h"
#include "model/object_handle.h"
#include "model/particle_base.h"
#include "model/record_kind.h"
#include "model/xml_node.h"

namespace motes {

EffectBase::EffectBase(void* hostContext, const char* typeName, void* owner)
    : host_(static_cast<HostServices*>(hostContext)),
      owner_(owner),
      handle_(NextObjectHandle()),
      typeName_(typeName ? typeName : ""),
      wideTypeName_(WidenAscii(typeName_)) {}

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

bool EffectBase::SetProperty(const char* key, const float* value) {
  if (key == nullptr || value == nullptr) return false;
  if (IsKey(key, kLifetimeVariation)) {
    baseLifetimeVariation_ = lifetimeVariation_ = *value;
    NotifyModified();
    return true;
  }
  return SetInteger(key, TruncateToInt32(*value));
}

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
  EffectBase::SetProperty(kLifetimeVariation, &variation);
  SetInteger(kLimit, limit);
  SetInteger(kParticleTag, tag);
  SetInteger(kParticlesPerEmission, perEmission);
  SetInteger(kFramesBetweenEmissions, between);
  SetInteger(kPreroll, preroll);
  return 1;
}

std::size_t EffectBase::ParticleSideBytes() const { return ParticleKind().sideSize; }

void EffectBase::RelayoutSide(const ParticleBase&, const unsigned char* from, std::size_t fromBytes,
                              unsigned char* to, std::size_t toBytes) const {
  std::memcpy(to, from, std::min(fromBytes, toBytes));
}

ParticleBase* EffectBase::AddParticle() {
  if (static_cast<int64_t>(particles_.size()) >= std::min<int64_t>(limit_, kMaxParticles)) return nullptr;
  if (!particles_.SetKind(&ParticleKind())) return nullptr;
  LayOutSide();
  if (!particles_.Reserve(particles_.size() + 1)) return nullptr;
  ParticleBase* p = CreateParticle(particles_.NextSlot());
  if (p != nullptr) {
    particles_.Append(p);
    ++work_;
  }
  return p;
}

bool EffectBase::LayOutSide() {
  const std::size_t bytes = ParticleSideBytes();
  if (particles_.SideSize() == bytes) return true;
  return particles_.SetSideSize(
      bytes,
      [](const ParticleBase& record, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
         std::size_t toBytes, void* context) {
        static_cast<const EffectBase*>(context)->RelayoutSide(record, from, fromBytes, to, toBytes);
      },
      this);
}

int32_t EffectBase::Update(int32_t frame) {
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
      const int64_t room =
          std::min<int64_t>(limit_, kMaxParticles) - static_cast<int64_t>(particles_.size());
      int64_t births = std::min<int64_t>({particlesPerEmission_, room, kMaxBirthsPerFrame});
      if (births > 0) {
        // Room for the whole emission at once; when memory runs out, as
        // many as the block already holds.
        const std::size_t wanted = particles_.size() + static_cast<std::size_t>(births);
        if (!particles_.SetKind(&ParticleKind())) {
          births = 0;
        } else {
          // A first kind starts with the kind's side bytes.
          LayOutSide();
          if (!particles_.Reserve(wanted)) {
            births = static_cast<int64_t>(particles_.Capacity() - particles_.size());
          }
        }
      }
      work_ += std::max<int64_t>(births, 0);
      for (int64_t n = 0; n < births; ++n) {
        ParticleBase* p = CreateParticle(particles_.NextSlot());
        if (p == nullptr) break;
        particles_.Append(p);
        p->Spawn(frame, nextBirthIndex_);
        nextBirthIndex_ = nextBirthIndex_ == INT32_MAX ? 0 : nextBirthIndex_ + 1;
      }
    }
  }

  // One pass: step, draw, end; survivors keep their order so that normal
  // blending stacks them the same way every frame.
  work_ += static_cast<int64_t>(particles_.size());
  particles_.Sweep([&](ParticleBase& p) {
    p.Advance();
    p.ApplyLifeTracks(frame);
    if (drawing_) p.Draw();
    return p.age < p.lifetime;
  });
  particles_.Trim();
  return 1;
}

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
  ClearParticles();
  particlesPerEmission_ = baseParticlesPerEmission_;
  framesBetweenEmissions_ = baseFramesBetweenEmissions_;
  lifetime_ = baseLifetime_;
  lifetimeVariation_ = baseLifetimeVariation_;
  limit_ = baseLimit_;
  emissionCountdown_ = 0;
  nextBirthIndex_ = 0;
  ResetRun();
  const int64_t start = static_cast<int64_t>(firstFrame) - preroll_;
  // A seek and a render in order rewind alike, so ending early keeps them
  // identical.
  const int64_t workBefore = work_;
  for (int64_t f = std::max<int64_t>(start, INT32_MIN); f < firstFrame && work_ - workBefore < kMaxPrerollWork;
       ++f) {
    const auto frame = static_cast<int32_t>(f);
    if (shape_ != nullptr) shape_->Update(frame);
    Simulate(frame);
  }
}

void EffectBase::ResetForClone(int32_t) {
  particles_.Clear();
  emissionCountdown_ = 0;
  nextBirthIndex_ = 0;
  drawing_ = true;
}

const char* EffectBase::GetKindName() const { return kSpriteFileKind; }

int32_t EffectBase::AddImage(const WideChar*, const WideChar*) { return 0; }
int32_t EffectBase::AddImageNarrow(const char*, const char*) { return 0; }
int32_t EffectBase::AddResourceImage(const char*, int32_t) { return 0; }
int32_t EffectBase::RemoveImage(int32_t) { return 0; }
void EffectBase::ListFiles(FileEntry*, int32_t*) {}
void EffectBase::ListFullPaths(FileEntry*, int32_t*) {}
void EffectBase::ReplaceFiles(const FileNamePair*, int32_t) {}
bool EffectBase::WriteFileReferences(DomElement*) { return true; }

int32_t EffectBase::InsertKey(const char*, float, const float*) { return 0; }
int32_t EffectBase::RemoveKeyAt(const char*, int32_t) { return 0; }
int32_t EffectBase::GetKeyAtTime(const char*, float, float*) { return 0; }
int32_t EffectBase::ClearKeys(const char*) { return 0; }
int32_t EffectBase::GetKeyCount(const char*) { return 0; }
int32_t EffectBase::GetKeyByIndex(const char*, int32_t, float*, float*) { return 0; }
int32_t EffectBase::EvaluatePositionTrack(float, float*, float*) { return 0; }

const WideChar* EffectBase::GetImagePath(int32_t) {
  static const WideChar kEmpty[1] = {0};
  return kEmpty;
}

}  // namespace motes
