// The particle system whose particles sway sideways as they fall and come to
// rest on the edges of the picture; draws sprites or an image sequence.
// Makes SpriteParticle records.
#pragma once

#include <cstdint>
#include <string>

#include "effects/effect_type.h"
#include "effects/image_sequence.h"
#include "effects/sprite_particle.h"
#include "effects/sprite_particle_effect_editor.h"

namespace motes {

class SpriteParticleEffect : public EffectType<SpriteParticleEffect, SpriteParticle, SpriteParticleEffectEditor> {
 public:
  // The frame size assumed when the host reports none at construction.
  static constexpr int32_t kFallbackFrameWidth = 720;
  static constexpr int32_t kFallbackFrameHeight = 480;

  SpriteParticleEffect(void* hostContext, void* owner);
  ~SpriteParticleEffect() override;

  // Over-time tracks, the edge map every edge period, then the base update.
  int32_t Update(int32_t frame) override;

  // 1 when a sequence was found and loaded.
  int32_t LoadSequence(const char* path);
  const ImageSequence& Sequence() const { return sequence_; }
  // The frame-size check of drawing: when the frame is no longer the cached
  // size, the owned sprite images and the sequence are loaded again (the
  // host may hand out images fitted to the frame size).
  void CheckFrameSize(int32_t width, int32_t height);
  int32_t CachedFrameWidth() const { return cachedWidth_; }
  int32_t CachedFrameHeight() const { return cachedHeight_; }

  static const EffectTypeTable& TypeTable();

 protected:
  bool DoTypeCommand(const char* key, void* argument) override;
  std::string SequencePathText() const override;
  // Clones are copies made by CloneOf (protected for its GuardedEffect);
  // the clone's sequence loads frames of its own.
  SpriteParticleEffect(const SpriteParticleEffect& other) = default;

 private:
  ImageSequence sequence_;
  int32_t cachedWidth_ = kFallbackFrameWidth;
  int32_t cachedHeight_ = kFallbackFrameHeight;
};

}  // namespace motes
