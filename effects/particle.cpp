/*
 * Runs one sprite particle from birth to drawing. Spawn stores the birth values beside the working
 * ones, so that the life tracks can scale from a fixed start. Advance moves the particle, tests it
 * against edges and the floor, turns it and then hands it to the burst rules, which also get the
 * first say in Draw.
 */
#include "effects/particle.h"

#include <new>

#include "effects/burst_rules.h"
#include "effects/effect_constants.h"
#include "effects/particle_effect.h"
#include "effects/particle_rules.h"
#include "effects/sprite_drawing.h"
#include "model/numeric.h"
#include "motes/emitter_shape.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using particle_rules::BirthLifetime;
using particle_rules::BirthStart;
using particle_rules::InsideFrame;
using particle_rules::StartBirth;
using particle_rules::VariationFactor;

}  // namespace

void Particle::Spawn(int32_t frame, int32_t index) {
  ParticleEffect* fx = Effect();
  HostServices* host = fx->GetHost();
  // StartBirth has to run before the lifetime, spin and seed are drawn, since the order of random
  // numbers decides what each one gets.
  const BirthStart birth = StartBirth(*fx, index);
  tag = fx->GetParticleTag();
  position = birth.position;
  size = birth.size;
  sizeAtBirth = size;
  velocity = birth.velocity;
  gravity = Point2(0.0f, 1.0f) * fx->PerFrame(Param::Gravity) * ec::kBirthScale;
  lifetime = BirthLifetime(*fx);
  color[0] = color[1] = color[2] = color[3] = 255;
  angle = 0.0f;
  spin = VariationFactor(host, fx->Value(Param::SpinVariation).base) * fx->PerFrame(Param::Spin);
  spriteSeed = TruncateToInt32(host->Random() * ec::kSeedRange);

  velocityAtBirth = velocity;
  gravityAtBirth = gravity;
  gravitySum = Point2();
  spinAtBirth = spin;
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void Particle::Advance() {
  Step();
  const ParticleEffect* fx = Effect();
  const float bounce = fx->Value(Param::Bounce).base;
  // y grows downwards, so only falling or level particles meet the edge test; one thrown up by a
  // bounce is not turned back by the same edge.
  const bool tested = fx->EdgeTestAllowed() && InsideFrame(position) && velocity.y >= 0.0f;
  bool bounced = false;
  if (!tested) {
    particle_rules::FreeFlight(position, velocity, gravity, gravitySum, fx->HasVelocityKeys(burst));
  } else {
    // The pixel under the particle before it moves.
    if (fx->GetEdgeMap().IsEdge(position.x, position.y) && bounce != 0.0f) {
      // With bounce 0.5, a fall of 0.02 becomes a rise of 0.01, before gravity is added.
      velocity.y = -bounce * velocity.y;
      bounced = true;
    }
    velocity += gravity;
    position += velocity;
  }
  // FloorBounce stands on the left so that it runs even after an edge bounce; the other way round,
  // || would skip it.
  bounced = particle_rules::FloorBounce(position, velocity, bounce) || bounced;
  angle += spin;
  burst_rules::AfterStep(*this, *Effect(), bounced);
}

void Particle::ApplyLifeTracks(int32_t) {
  if (lifetime <= 0) return;
  const ParticleEffect* fx = Effect();
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  particle_rules::ApplyFlightLifeTracks(*this, *fx, u, fx->Value(Param::Bounce).base);
  float v = 1.0f;
  if (fx->Track(TrackId::SpinOverLife)->Evaluate(u, &v)) spin = spinAtBirth * v;
}

void Particle::MoveBy(int32_t amount) {
  const ParticleEffect* fx = Effect();
  if (particle_rules::MoveByFraction(position, velocity, amount, fx->GetHost()->GetFrameRate(),
                                     fx->Value(Param::Bounce).base)) {
    angle += spin;
  }
}

void Particle::Draw() {
  ParticleEffect* fx = Effect();
  if (burst_rules::Draw(*this, *fx)) return;
  const SpriteEntry* entry = fx->Sprites().ChooseBySeed(spriteSeed);
  // Without a sprite to show, the base class does the drawing.
  if (entry == nullptr) {
    ParticleBase::Draw();
    return;
  }
  HostServices* host = fx->GetHost();
  SpriteDrawing d;
  d.image = entry->image;
  d.secondImage = entry->secondImage;
  d.position = position;
  d.size = size;
  d.angle = angle;
  for (int i = 0; i < 4; ++i) d.color[i] = color[i];
  d.lifetime = lifetime;
  d.age = age;
  d.fadeLength = static_cast<float>(host->GetFrameRate()) * (static_cast<float>(lifetime) * ec::kParticleFadeFraction);
  d.centered = fx->Integer(Param::Centered) != 0;
  d.additive = fx->Integer(Param::Additive) != 0;
  // Tests the spin rather than the angle, so a turning sprite is still forced when its angle is 0.
  d.forceTransformed = spin != 0.0f;
  d.pixelBudget = fx->SpritePixelBudget();
  d.cache = fx->DrawCache();
  DrawSprite(host, d);
}

}  // namespace motes
