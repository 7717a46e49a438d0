/*
 * Gives each particle its motion and its picture. Birth draws random numbers in a fixed order and
 * keeps the starting values beside the working ones; the life tracks scale those starting values
 * afresh, so factors don't pile up from step to step. A step adds the sway to a sideways velocity,
 * turns the sway round at the end of a swing, and moves the particle unless it sits on an edge
 * pixel. Drawing takes a sequence frame or a sprite chosen by seed, and falls back to the base
 * drawing when there is neither.
 */
#include "effects/sprite_particle.h"

#include <algorithm>
#include <new>

#include "effects/effect_constants.h"
#include "effects/particle_rules.h"
#include "effects/sprite_drawing.h"
#include "effects/sprite_particle_effect.h"
#include "model/numeric.h"
#include "motes/emitter_shape.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using particle_rules::BirthLifetime;
using particle_rules::BirthStart;
using particle_rules::ColorByte;
using particle_rules::InsideFrame;
using particle_rules::StartBirth;
using particle_rules::VariationFactor;

// 2 × h without leaving the int32 range.
int32_t TwiceSaturated(int32_t h) {
  // Doubling in 64 bits keeps 1,500,000,000 from overflowing: 3,000,000,000 is cut to INT32_MAX.
  return static_cast<int32_t>(std::clamp<int64_t>(2 * static_cast<int64_t>(h), INT32_MIN, INT32_MAX));
}

Point2 Sum(const Point2& a, const Point2& b) { return Point2(a.x + b.x, a.y + b.y); }

}  // namespace

void SpriteParticle::Spawn(int32_t frame, int32_t index) {
  SpriteParticleEffect* fx = Effect();
  HostServices* host = fx->GetHost();
  const BirthStart birth = StartBirth(*fx, index);
  tag = fx->GetParticleTag();
  position = birth.position;
  size = birth.size;
  velocity = birth.velocity;
  const Point2 d = birth.direction;

  // The direction turned a quarter turn, to one side or the other.
  Point2 side(d.y, -d.x);
  if (host->Random() > ec::kCoinThreshold) side = side * -1.0f;
  const float a = VariationFactor(host, fx->Value(Param::SwayAmplitudeVariation).base) *
                  (ec::kBirthScale * fx->PerFrame(Param::SwayAmplitude));
  sway = side * a;

  lifetime = BirthLifetime(*fx);
  const int32_t h = TruncateToInt32(VariationFactor(host, fx->Current(Param::SwayHalfPeriodVariation)) *
                                    static_cast<float>(fx->Value(Param::SwayHalfPeriod).perFrameInteger));
  // With a per-frame half period of 2 and a factor of 1.6, h is 3 and a swing lasts 6 steps. The
  // sideways velocity then runs from -3 × sway to +3 × sway, so successive swings cancel out.
  swingCountdown = swingLength = swingLengthAtBirth = TwiceSaturated(h);
  // The sideways velocity starts at one extreme of its swing.
  swayVelocity = sway * -static_cast<float>(h);

  color[0] = color[1] = color[2] = color[3] = 255;
  angle = 0.0f;
  spin = VariationFactor(host, fx->Value(Param::SpinVariation).base) * fx->PerFrame(Param::Spin);
  // With the option off, && stops before Random, so no number is drawn and the seed below takes
  // the next one.
  if (fx->Integer(Param::RandomSpinDirection) != 0 && host->Random() > ec::kCoinThreshold) spin = -spin;
  spriteSeed = TruncateToInt32(host->Random() * ec::kSeedRange);
  gravity = Point2(0.0f, 1.0f) * fx->PerFrame(Param::Gravity) * ec::kBirthScale;

  // These copies must be taken before ApplyLifeTracks, which multiplies them and overwrites the
  // working values.
  sizeAtBirth = size;
  velocityAtBirth = velocity;
  gravityAtBirth = gravity;
  gravitySum = Point2();
  spinAtBirth = spin;
  swayAtBirth = sway;
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void SpriteParticle::Advance() {
  Step();
  const SpriteParticleEffect* fx = Effect();
  // When a track brings the swing length to 0, the sway stops changing, but swayVelocity keeps its
  // last value and still moves the particle.
  if (swingLength > 0) {
    swayVelocity += sway;
    // A countdown that came out 0 or below is never reached again.
    if (swingCountdown > INT32_MIN) --swingCountdown;
    if (swingCountdown == 0) {
      sway = sway * -1.0f;
      const float j = fx->Value(Param::SwayJitter).base / ec::kVariationDivisor;
      const float r = fx->GetHost()->Random();
      // With j = 0.5 and r = 0.75 the factor is 0.75 + 0.5 = 1.25, so a swing length of 8 gives 10
      // steps.
      swingCountdown = TruncateToInt32((2.0f * j * r + (1.0f - j)) * static_cast<float>(swingLength));
    }
  }
  const bool tested = fx->EdgeTestAllowed() && InsideFrame(position);
  if (!tested) {
    // A velocity track resets velocity to velocityAtBirth × v, losing the gravity gained so far,
    // so the running sum is added instead. It grows after use: a constant gravity g adds 0, g,
    // then 2g.
    velocity += fx->HasVelocityKeys() ? gravitySum : gravity;
    gravitySum += gravity;
    position += Sum(velocity, swayVelocity);
    angle += spin;
  } else if (!fx->GetEdgeMap().IsEdge(position.x, position.y)) {
    velocity += gravity;
    position += Sum(velocity, swayVelocity);
    angle += spin;
  } else {
    // At rest on the edge for as long as the pixel under it stays one.
    velocity = velocityAtBirth;
  }
}

void SpriteParticle::ApplyLifeTracks(int32_t) {
  // Keeps the division below from a zero or negative lifetime; the working values then stay as
  // they are.
  if (lifetime <= 0) return;
  const SpriteParticleEffect* fx = Effect();
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  float c[4];
  if (fx->ColorOverLife().Evaluate(u, &c[0], &c[1], &c[2], &c[3])) {
    for (int i = 0; i < 4; ++i) color[i] = ColorByte(c[i]);
  }
  // A track whose Evaluate returns false leaves its member alone. Setting v before each call keeps
  // one track's result out of the next.
  float v = 1.0f;
  if (fx->Track(TrackId::SizeOverLife)->Evaluate(u, &v)) size = sizeAtBirth * v;
  v = 1.0f;
  if (fx->Track(TrackId::VelocityOverLife)->Evaluate(u, &v)) velocity = velocityAtBirth * v;
  v = 1.0f;
  if (fx->Track(TrackId::SwayHalfPeriodOverLife)->Evaluate(u, &v)) {
    // A countdown already running is not changed; a new positive length counts from the next
    // swing.
    swingLength = TruncateToInt32(static_cast<float>(swingLengthAtBirth) * v);
  }
  v = 0.0f;
  // Unlike the other tracks, this one gives the value itself, replacing any angle that spin has
  // built up.
  if (fx->Track(TrackId::AngleOverLife)->Evaluate(u, &v)) angle = v;
  v = 1.0f;
  if (fx->Track(TrackId::GravityOverLife)->Evaluate(u, &v)) gravity = gravityAtBirth * v;
  v = 1.0f;
  if (fx->Track(TrackId::SpinOverLife)->Evaluate(u, &v)) spin = spinAtBirth * v;
  v = 1.0f;
  if (fx->Track(TrackId::SwayOverLife)->Evaluate(u, &v)) sway = swayAtBirth * v;
}

void SpriteParticle::MoveBy(int32_t amount) {
  // Without a frame rate there is no fraction of a step to move by.
  const int32_t rate = Effect()->GetHost()->GetFrameRate();
  if (rate == 0) return;
  // An amount of 5 at rate 25 moves the particle by a fifth of a step.
  const float t = static_cast<float>(amount) / static_cast<float>(rate);
  position += Sum(velocity * t, swayVelocity * t);
  angle += spin;
}

void SpriteParticle::Draw() {
  SpriteParticleEffect* fx = Effect();
  const SpriteList& sprites = fx->Sprites();
  // Read again after the frame-size check below, which reloads both lists:
  // frames that no longer load leave the sequence empty, and its old
  // images are already given back.
  const auto& frames = fx->Sequence().Frames();
  if (sprites.GetImageCount() == 0 && frames.empty()) {
    ParticleBase::Draw();
    return;
  }
  HostServices* host = fx->GetHost();
  SpriteDrawing d;
  d.haveFrame = true;
  host->GetFrameBuffer(&d.frameBits, &d.frameWidth, &d.frameHeight, &d.frameStride);
  // This may give back and reload images, so no image pointer may be taken from either list before
  // it.
  fx->CheckFrameSize(d.frameWidth, d.frameHeight);
  if (sprites.GetImageCount() == 0 && frames.empty()) {
    ParticleBase::Draw();
    return;
  }

  const int32_t cycle = fx->Integer(Param::SequenceCycle);
  // A sequence with a positive cycle wins over the sprites. Otherwise seed 17 with 5 entries picks
  // entry 2. The last branch is reached only with an empty sprite list, and the check above then
  // guarantees a first frame.
  if (!frames.empty() && cycle > 0) {
    d.image = fx->Sequence().FrameForAge(age, cycle);
  } else if (const SpriteEntry* entry = sprites.ChooseBySeed(spriteSeed)) {
    d.image = entry->image;
  } else {
    // A sequence without a cycle and no sprites: the sequence stands still
    // on its first frame.
    d.image = frames.front();
  }
  d.position = position;
  d.size = size;
  d.angle = angle;
  for (int i = 0; i < 4; ++i) d.color[i] = color[i];
  d.lifetime = lifetime;
  d.age = age;
  d.fadeLength = static_cast<float>(lifetime) * ec::kFadeFraction;
  d.centered = fx->Integer(Param::Centered) != 0;
  d.additive = fx->Integer(Param::Additive) != 0;
  d.forceTransformed = false;
  d.pixelBudget = fx->SpritePixelBudget();
  d.cache = fx->DrawCache();
  DrawSprite(host, d);
}

}  // namespace motes
