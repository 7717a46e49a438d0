// A host of its own for the motes module: it asks the module for its types,
// makes a PointShape and a ParticleEffect through the factories the
// module announces, runs 50 frames of a fountain into its frame and prints
// what the last frame holds. Built against an installed motes:
//
//   c++ -std=c++17 main.cpp minimal_host.cpp $(pkg-config --cflags --libs motes)
//   cmake -S . -B build && cmake --build build      (find_package(motes))
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <motes/motes.h>
#include <string>
#include <vector>

#include "minimal_host.h"

namespace {

struct Type {
  std::string name;
  ObjectFactory factory;
  bool shape;
};

// The registrar is a plain C callback, so the announcements are gathered
// through a pointer set around each enumeration.
std::vector<Type>* gTypes = nullptr;
bool gShapes = false;

extern "C" void Announce(const char* typeName, ObjectFactory factory) {
  if (gTypes != nullptr && typeName != nullptr) gTypes->push_back({typeName, factory, gShapes});
}

const Type* Find(const std::vector<Type>& types, const char* name) {
  for (const Type& t : types) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// A property's value travels in one 32-bit slot: a float for numbers and
// counts, the bits of an integer for flags.
bool Set(motes::EmitterShape* shape, const char* key, float value) { return shape->SetProperty(key, &value); }
bool Set(motes::EffectObject* effect, const char* key, float value) { return effect->SetProperty(key, &value); }
bool SetFlag(motes::EffectObject* effect, const char* key, bool on) {
  const int32_t bits = on ? 1 : 0;
  float slot = 0.0f;
  std::memcpy(&slot, &bits, sizeof slot);
  return effect->SetProperty(key, &slot);
}

}  // namespace

int main() {
  std::printf("motes plug-in interface %" PRId32 "\n", GetPluginVersion());
  std::vector<Type> types;
  gTypes = &types;
  gShapes = true;
  EnumerateShapeTypes(&Announce);
  gShapes = false;
  EnumerateEffectTypes(&Announce);
  gTypes = nullptr;
  for (const Type& t : types) std::printf("%s %s\n", t.shape ? "shape" : "effect", t.name.c_str());

  const Type* point = Find(types, motes::kPointShapeName);
  const Type* particles = Find(types, motes::kParticleEffectName);
  if (point == nullptr || particles == nullptr) {
    std::fprintf(stderr, "minimal_host: the module announces no PointShape or ParticleEffect\n");
    return 1;
  }

  constexpr int32_t kWidth = 320, kHeight = 240, kFrames = 50;
  MinimalHost host(kWidth, kHeight, 7);
  // The host context is the host's HostServices; the owner is the host's
  // own handle for the object, which the module only hands back.
  void* context = static_cast<motes::HostServices*>(&host);
  int owner = 0;
  auto* shape = static_cast<motes::EmitterShape*>(point->factory(context, point->name.c_str(), &owner));
  auto* effect = static_cast<motes::EffectObject*>(particles->factory(context, particles->name.c_str(), &owner));
  if (shape == nullptr || effect == nullptr) {
    std::fprintf(stderr, "minimal_host: the factories made no objects\n");
    if (shape != nullptr) shape->Destroy();
    if (effect != nullptr) effect->Destroy();
    return 1;
  }
  // A nozzle at the bottom centre shooting up within 12 degrees (positions
  // in frame units, y downwards; emission angle 0 points up), four drops a
  // frame that rise, fall back and bounce, added to the picture as light.
  Set(shape, motes::kPositionX, 0.5f);
  Set(shape, motes::kPositionY, 0.97f);
  Set(shape, motes::kSpreadAngle, 12.0f);
  effect->SetShape(shape);
  Set(effect, motes::kParticlesPerEmission, 4.0f);
  Set(effect, motes::kSize, 12.0f);
  Set(effect, motes::kSpeed, 135.0f);
  Set(effect, motes::kGravity, 8.0f);
  Set(effect, motes::kBounce, 0.55f);
  SetFlag(effect, motes::kAdditive, true);
  SetFlag(effect, motes::kCentered, true);
  // One sprite: the module asks the host for it (LoadImageResource) and
  // gives it back when the effect ends.
  effect->AddResourceImage("dot", 0);

  for (int32_t frame = 0; frame < kFrames; ++frame) {
    host.ClearFrame();
    shape->Update(frame);
    effect->Update(frame);
  }
  int64_t lit = 0;
  uint32_t hash = 2166136261u;
  const std::vector<uint8_t>& pixels = host.Frame();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    hash = (hash ^ pixels[i]) * 16777619u;
    if (i % 4 == 0 && (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0) ++lit;
  }
  std::printf("frame %" PRId32 ": %" PRId32 " particles, %" PRId64 " lit pixels, FNV-1a %08" PRIx32 "\n", kFrames - 1,
              effect->GetLiveCount(), lit, hash);

  // Effects go before the shapes they are born from.
  effect->Destroy();
  shape->Destroy();
  if (host.ImagesOut() != 0 || host.BadReleases() != 0) {
    std::fprintf(stderr, "minimal_host: %" PRId32 " images not given back, %" PRId32 " bad releases\n",
                 host.ImagesOut(), host.BadReleases());
    return 1;
  }
  std::printf("every image given back\n");
  return lit > 0 ? 0 : 1;
}
