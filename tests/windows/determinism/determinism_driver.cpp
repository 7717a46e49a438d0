// The cross-build determinism driver: loads the module through its five
// entry points, runs every scene of the table for 60 frames with a fixed
// random stream and prints one hash per frame, then the hash of the saved
// objects. Built natively against libmotes.so and with MinGW against
// motes.dll (run under Wine), the two outputs must be the same bytes.
//   determinism_driver MODULE [MEDIA_FOLDER] [--x87-precision 24|53|64]
// With --x87-precision the host sets the x87 unit's precision control as a
// host may leave it (Direct3D 9 leaves 24 bits) before it loads the module,
// and the module must neither depend on it nor change it: the output stays
// the same bytes, and a control word changed by the end is a failure.
// The media folder (default "determinism-media") is made and filled with
// the image sequence's files. Exit status 1 when the module misbehaves in a
// way the output alone would not show (an object that cannot be made, an
// image or document reference not given back).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "motes/editable_object.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"
#include "tests/windows/determinism/determinism_scenes.h"
#include "tests/windows/determinism/driver_host.h"
#include "tests/windows/determinism/memory_dom.h"
#include "tests/windows/determinism/module_library.h"

namespace motes_driver {
namespace {

constexpr int32_t kFrames = 60;
// The frame before which each scene's effect is snapshotted; the frames from
// there are run again from the restored snapshot and must hash the same.
constexpr int32_t kSnapshotFrame = 30;
// The frame a seek from the start (Rewind, then Simulate up to it) draws.
constexpr int32_t kSeekFrame = 45;
// Birth queries per frame whose float bits go into the frame's hash: the
// pixels alone would hide a difference in the last bit of a position.
constexpr int32_t kBirthSamples = 4;

int gFailures = 0;

void Fail(const std::string& what) {
  ++gFailures;
  std::printf("FAILED: %s\n", what.c_str());
}

// FNV-1a, 64 bits.
class Hash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 1099511628211ull;
  }
  template <class T>
  void AddValue(const T& v) {
    Add(&v, sizeof v);
  }
  std::string Hex() const {
    char text[17];
    for (int i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(value_ >> (60 - 4 * i)) & 15];
    text[16] = 0;
    return text;
  }

 private:
  uint64_t value_ = 14695981039346656037ull;
};

std::vector<std::string> gTypeNames;
std::vector<std::string> gEffectTypes;
void CollectType(const char* name, ObjectFactory) { gTypeNames.push_back(name ? name : "<null>"); }
void CollectEffectType(const char* name, ObjectFactory factory) {
  CollectType(name, factory);
  if (name != nullptr) gEffectTypes.push_back(name);
}

// The property slot as the host fills it.
float SlotOf(const Setting& setting) {
  float slot = 0.0f;
  switch (setting.slot) {
    case Slot::kFloat:
      slot = setting.value;
      break;
    case Slot::kBits: {
      const auto bits = static_cast<int32_t>(setting.value);
      std::memcpy(&slot, &bits, sizeof bits);
      break;
    }
    case Slot::kByte: {
      const auto byte = static_cast<unsigned char>(setting.value);
      std::memcpy(&slot, &byte, 1);
      break;
    }
  }
  return slot;
}

template <class Object>
void Apply(Object* object, const std::string& scene, const std::vector<Setting>& settings,
           const std::vector<Command>& commands, const std::vector<TrackKey>& keys) {
  for (const Setting& setting : settings) {
    const float slot = SlotOf(setting);
    if (!object->SetProperty(setting.key, &slot)) Fail(scene + ": property " + setting.key);
  }
  for (const Command& command : commands) {
    float record[3] = {command.record[0], command.record[1], command.record[2]};
    void* argument = command.text ? const_cast<char*>(command.text) : static_cast<void*>(record);
    if (object->DoCommand(command.key, argument) == 0) Fail(scene + ": command " + command.key);
  }
  motes::EditableObject* editable = object->GetEditable();
  for (const TrackKey& key : keys) {
    if (editable->InsertKey(key.track, key.time, key.value) == 0) {
      Fail(scene + ": track key " + key.track);
    }
  }
}

std::string Saved(motes::EmitterShape* shape, motes::EffectObject* effect, MemoryElement* root) {
  motes::DomElement* shapeNode = root->AppendChild("shape");
  motes::DomElement* effectNode = root->AppendChild("effect");
  shape->Save(shapeNode);
  effect->Save(effectNode);
  shapeNode->Release();
  effectNode->Release();
  std::string text;
  root->Write(&text);
  return text;
}

void RunScene(ModuleLibrary& module, const Scene& scene, const WideText& mediaFolder) {
  const std::string name = scene.name;
  DriverHost host(scene.host, mediaFolder.c_str());
  int owner = 0;
  auto* shape = static_cast<motes::EmitterShape*>(module.createShape(&host, scene.shapeType, &owner));
  auto* effect = static_cast<motes::EffectObject*>(module.createEffect(&host, scene.effectType, &owner));
  if (shape == nullptr || effect == nullptr) {
    Fail(name + ": the module made no " + (shape ? scene.effectType : scene.shapeType));
    if (shape) shape->Destroy();
    if (effect) effect->Destroy();
    return;
  }
  Apply(shape, name, scene.shapeSettings, scene.shapeCommands, scene.shapeKeys);
  shape->RecomputeTangents();
  effect->SetShape(shape);
  Apply(effect, name, scene.effectSettings, scene.effectCommands, scene.effectKeys);

  // One frame: the pixels, what the effect reports, and the shape's births.
  auto runFrame = [&](int32_t frame) {
    host.PaintBackdrop();
    shape->Update(frame);
    const bool reads = effect->ReadsFrameAt(frame);
    effect->Update(frame);
    Hash hash;
    hash.AddValue(reads);
    hash.Add(host.Frame().data(), host.Frame().size());
    const int32_t live = effect->GetLiveCount();
    hash.AddValue(live);
    hash.AddValue(effect->GetSkippedSprites());
    hash.AddValue(effect->GetRefusedBirths());
    // The samples draw random numbers of their own: the stream is put back,
    // so that the run goes on as a seek's (which takes no samples) does.
    const uint32_t random = host.RandomState();
    for (int32_t i = 0; i < kBirthSamples; ++i) {
      float x = 0, y = 0, dx = 0, dy = 0;
      shape->GetBirthPosition(i, &x, &y);
      shape->GetBirthDirection(i, &dx, &dy);
      hash.AddValue(x);
      hash.AddValue(y);
      hash.AddValue(dx);
      hash.AddValue(dy);
    }
    host.SetRandomState(random);
    return std::make_pair(live, hash.Hex());
  };

  // Snapshots are for the build that wrote them: the restored run is
  // compared with this build's straight run, and only that verdict is
  // printed.
  // From a rewind, as a host starts a render: the preroll (when one is
  // asked for) sees the backdrop.
  const uint32_t randomAtStart = host.RandomState();
  auto rewind = [&] {
    host.SetRandomState(randomAtStart);
    host.PaintBackdrop();
    effect->Rewind(0);
  };
  rewind();
  std::printf("%s rewound: live %d after %d preroll frames\n", name.c_str(), effect->GetLiveCount(),
              effect->GetPrerollFramesRun());

  std::vector<uint8_t> snapshot;
  uint32_t randomAtSnapshot = 0;
  std::vector<std::string> straight;
  std::vector<std::string> hashes;
  for (int32_t frame = 0; frame < kFrames; ++frame) {
    if (frame == kSnapshotFrame) {
      const int32_t size = effect->SaveState(nullptr, 0);
      snapshot.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
      if (size <= 0 || effect->SaveState(snapshot.data(), size) != size) {
        Fail(name + ": no snapshot at frame " + std::to_string(frame));
        snapshot.clear();
      }
      randomAtSnapshot = host.RandomState();
    }
    const auto [live, hex] = runFrame(frame);
    hashes.push_back(hex);
    if (frame >= kSnapshotFrame) straight.push_back(hex);
    std::printf("%s frame %d live %d %s\n", name.c_str(), frame, live, hex.c_str());
  }
  if (!snapshot.empty()) {
    int32_t same = 0;
    if (effect->RestoreState(snapshot.data(), static_cast<int32_t>(snapshot.size())) != 1) {
      Fail(name + ": its own snapshot refused");
    } else {
      host.SetRandomState(randomAtSnapshot);
      for (int32_t frame = kSnapshotFrame; frame < kFrames; ++frame) {
        if (runFrame(frame).second == straight[frame - kSnapshotFrame]) ++same;
      }
    }
    std::printf("%s restored at frame %d: %d of %d frames the same\n", name.c_str(), kSnapshotFrame, same,
                kFrames - kSnapshotFrame);
    if (same != kFrames - kSnapshotFrame) Fail(name + ": a run restored from a snapshot drew other frames");
  }

  // A seek: the frames before simulated without drawing.
  rewind();
  for (int32_t frame = 0; frame < kSeekFrame; ++frame) {
    host.PaintBackdrop();
    shape->Update(frame);
    effect->Simulate(frame);
  }
  const bool seekSame = runFrame(kSeekFrame).second == hashes[kSeekFrame];
  std::printf("%s seek to frame %d: %s\n", name.c_str(), kSeekFrame, seekSame ? "the same" : "another frame");
  if (!seekSame) Fail(name + ": a seek drew another frame than the run in order");

  // The saved document, and the same document after loading it into new
  // objects: number texts, keys and tracks read back as written.
  MemoryElement saved("scene");
  const std::string text = Saved(shape, effect, &saved);
  Hash savedHash;
  savedHash.Add(text.data(), text.size());
  auto* shape2 = static_cast<motes::EmitterShape*>(module.createShape(&host, scene.shapeType, &owner));
  auto* effect2 = static_cast<motes::EffectObject*>(module.createEffect(&host, scene.effectType, &owner));
  std::string reloaded;
  if (shape2 != nullptr && effect2 != nullptr) {
    motes::DomElement* shapeNode = saved.FindChild("shape");
    motes::DomElement* effectNode = saved.FindChild("effect");
    shape2->Load(shapeNode);
    effect2->Load(effectNode);
    effect2->SetShape(shape2);
    shapeNode->Release();
    effectNode->Release();
    MemoryElement again("scene");
    reloaded = Saved(shape2, effect2, &again);
    if (again.OutstandingReferences() != 0 || again.BadReleases() != 0) {
      Fail(name + ": document references of the reloaded save");
    }
  }
  if (shape2) shape2->Destroy();
  if (effect2) effect2->Destroy();
  std::printf("%s saved %s (%s bytes), reloaded %s\n", name.c_str(), savedHash.Hex().c_str(),
              std::to_string(text.size()).c_str(), reloaded == text ? "the same" : "differently");
  if (reloaded != text) Fail(name + ": a reloaded save differs:\n" + text + "---\n" + reloaded);

  effect->Destroy();
  shape->Destroy();
  if (saved.OutstandingReferences() != 0 || saved.BadReleases() != 0) {
    Fail(name + ": document references not given back exactly once");
  }
  if (host.LiveImages() != 0 || host.BadReleases() != 0) {
    Fail(name + ": " + std::to_string(host.LiveImages()) + " images kept, " + std::to_string(host.BadReleases()) +
         " bad releases");
  }
}

// The x87 control word, where there is an x87 unit to ask.
bool ReadX87Control(uint16_t* word) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fnstcw %0" : "=m"(*word));
  return true;
#else
  (void)word;
  return false;
#endif
}

// Sets the precision control (bits 8 and 9: 00 24 bits, 10 53, 11 64).
bool SetX87Precision(int bits, uint16_t* set) {
  uint16_t word = 0;
  if (!ReadX87Control(&word)) return false;
  const uint16_t control = bits == 24 ? 0x0000 : bits == 53 ? 0x0200 : 0x0300;
  word = static_cast<uint16_t>((word & ~0x0300) | control);
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fldcw %0" : : "m"(word));
#endif
  *set = word;
  return true;
}

// The particles' side storage has one byte budget on every build: trails
// of 256 steps born 16384 a frame fill it in their second frame, and the
// births past it are refused, frame by frame the same in both.
void RunSideBudget(ModuleLibrary& module, const WideText& mediaFolder) {
  DriverHost host(HostSetup{}, mediaFolder.c_str());
  int owner = 0;
  auto* shape = static_cast<motes::EmitterShape*>(module.createShape(&host, motes::kPointShapeName, &owner));
  auto* effect = static_cast<motes::EffectObject*>(module.createEffect(&host, motes::kTrailEffectName, &owner));
  if (shape == nullptr || effect == nullptr) {
    Fail("side budget: the module made no TrailEffect");
    if (shape) shape->Destroy();
    if (effect) effect->Destroy();
    return;
  }
  effect->SetShape(shape);
  const std::vector<Setting> settings = {{motes::kTrailLength, 256},
                                         {motes::kLimit, 1000000},
                                         {motes::kLifetime, 1000},
                                         {motes::kParticlesPerEmission, 16384},
                                         {motes::kFramesBetweenEmissions, 1}};
  Apply(effect, "side budget", settings, {}, {});
  effect->Rewind(0);
  for (int32_t frame = 0; frame < 4; ++frame) {
    shape->Update(frame);
    effect->Simulate(frame);
    std::printf("side budget frame %d live %d refused %d\n", frame, effect->GetLiveCount(), effect->GetRefusedBirths());
  }
  effect->Destroy();
  shape->Destroy();
}

bool MakeMediaFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const char* file : SequenceFiles()) {
    std::ofstream out(folder + "/" + file, std::ios::binary);
    out << "image " << file << "\n";
    if (!out) return false;
  }
  return true;
}

}  // namespace
}  // namespace motes_driver

int main(int argc, char** argv) {
  using namespace motes_driver;
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  std::vector<std::string> args(argv + 1, argv + argc);
  int precision = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--x87-precision") continue;
    precision = i + 1 < args.size() ? std::atoi(args[i + 1].c_str()) : 0;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, args.size())));
    if (precision != 24 && precision != 53 && precision != 64) {
      std::fprintf(stderr, "determinism_driver: --x87-precision takes 24, 53 or 64\n");
      return 2;
    }
    break;
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: determinism_driver MODULE [MEDIA_FOLDER] [--x87-precision 24|53|64]\n");
    return 2;
  }
  uint16_t control = 0;
  if (precision != 0 && !SetX87Precision(precision, &control)) {
    std::fprintf(stderr, "determinism_driver: no x87 unit to set\n");
    return 2;
  }
  const std::string folder = args.size() > 1 ? args[1] : "determinism-media";
  if (!MakeMediaFolder(folder)) {
    std::fprintf(stderr, "determinism_driver: cannot fill %s\n", folder.c_str());
    return 2;
  }
  ModuleLibrary module;
  std::string reason;
  if (!module.Open(args[0].c_str(), &reason)) {
    std::fprintf(stderr, "determinism_driver: %s: %s\n", args[0].c_str(), reason.c_str());
    return 2;
  }
  std::printf("version %d\n", module.getPluginVersion());
  module.enumerateShapeTypes(&CollectType);
  module.enumerateEffectTypes(&CollectEffectType);
  std::printf("types");
  for (const std::string& type : gTypeNames) std::printf(" %s", type.c_str());
  std::printf("\n");

  const WideText media = Widen(folder + "/");
  // A type registered since the table was written runs with its defaults
  // from a point until it has a scene of its own.
  std::vector<Scene> scenes = Scenes();
  for (const std::string& type : gEffectTypes) {
    bool listed = false;
    for (const Scene& scene : Scenes()) listed = listed || type == scene.effectType;
    if (listed) continue;
    // The registry may name a type before it is built; its listed name is
    // all there is to compare then.
    DriverHost probeHost(HostSetup{}, media.c_str());
    int owner = 0;
    auto* probe = static_cast<motes::EffectObject*>(module.createEffect(&probeHost, type.c_str(), &owner));
    if (probe == nullptr) {
      std::printf("%s: named, not made\n", type.c_str());
      continue;
    }
    probe->Destroy();
    scenes.push_back(DefaultScene(type.c_str()));
  }
  for (const Scene& scene : scenes) RunScene(module, scene, media);
  RunSideBudget(module, media);
  uint16_t after = 0;
  if (precision != 0 && ReadX87Control(&after) && after != control) {
    Fail("the module changed the host's x87 control word");
  }
  std::printf("%d scenes, %d frames each, %d failures\n", static_cast<int>(scenes.size()), kFrames, gFailures);
  std::fflush(stdout);
  return gFailures == 0 ? 0 : 1;
}
