#include "tests/fuzz/fuzz_objects.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "motes/entry_points.h"
#include "platform/platform.h"

namespace motes::fuzz {

namespace {

std::vector<std::string>* gCollecting = nullptr;

void Collect(const char* typeName, ObjectFactory) {
  if (gCollecting != nullptr && typeName != nullptr) gCollecting->emplace_back(typeName);
}

// Keeps the names whose factory builds an object.
std::vector<std::string> BuiltTypes(int32_t (*enumerate)(TypeRegistrar), bool shapes) {
  std::vector<std::string> announced;
  gCollecting = &announced;
  enumerate(&Collect);
  gCollecting = nullptr;
  testing::RecordingHost host;
  std::vector<std::string> built;
  for (const std::string& name : announced) {
    if (shapes) {
      auto* shape = static_cast<EmitterShape*>(CreateShape(&host, name.c_str(), testing::TestOwner()));
      if (shape != nullptr) {
        built.push_back(name);
        shape->Destroy();
      }
    } else {
      auto* effect = static_cast<EffectObject*>(CreateEffect(&host, name.c_str(), testing::TestOwner()));
      if (effect != nullptr) {
        built.push_back(name);
        effect->Destroy();
      }
    }
  }
  return built;
}

void AddImages(testing::RecordingHost& host, const std::string& prefix) {
  host.AddImage(prefix + "dot.png", 8, 8, 0xffffffffu);
  host.AddImage(prefix + "star.png", 16, 12, 0x80ff8040u);
  host.AddImage(prefix + "flake.png", 5, 7, 0xc0c0c0c0u);
  host.AddImage(prefix + "mask.png", 64, 48, 0xff000000u);
  host.AddImage(prefix + "landscape.png", 64, 48, 0xff336699u);
  for (int i = 1; i <= 3; ++i) {
    host.AddImage(prefix + "spark_0" + std::to_string(i) + ".png", 4 + i, 4 + i, 0xffff0000u);
  }
}

// The recording host with a cheap random stream: a birth asks for nine
// numbers, and the standard distribution's per-call logarithm made the
// host the larger part of a birth's cost under the sanitizers.
class FuzzHost final : public testing::RecordingHost {
 public:
  float Random() override { return static_cast<float>(Next() >> 40) * 0x1p-24f; }
  float RandomBelowOne() override { return Random(); }
  void ResetRandom() override { state_ = kSeed; }

 private:
  static constexpr uint64_t kSeed = 0x9E3779B97F4A7C15u;
  // xorshift64*: 24 bits of each output make a float in [0, 1).
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Du;
  }
  uint64_t state_ = kSeed;
};

}  // namespace

std::unique_ptr<testing::RecordingHost> FreshHost() {
  // A new host per input: no images or counts carry over, and nothing of
  // one input outlives it (libFuzzer runs an input again, looking for a
  // leak, whenever its allocations outnumber its frees).
  auto host = std::make_unique<FuzzHost>();
  host->SetFrameSize(64, 48);
  host->Seed(7);
  AddImages(*host, "");
  // Image sequences are found by listing this folder (spark_01.png ...).
  host->mediaFolder = AnsiToWide(MOTES_SOURCE_DIR "/examples/media/");
  return host;
}

const std::vector<std::string>& ShapeTypeNames() {
  static const std::vector<std::string> names = BuiltTypes(&EnumerateShapeTypes, true);
  return names;
}

const std::vector<std::string>& EffectTypeNames() {
  static const std::vector<std::string> names = BuiltTypes(&EnumerateEffectTypes, false);
  return names;
}

EmitterShape* NewShape(testing::RecordingHost& host, const std::string& name) {
  return static_cast<EmitterShape*>(CreateShape(&host, name.c_str(), testing::TestOwner()));
}

EffectObject* NewEffect(testing::RecordingHost& host, const std::string& name) {
  return static_cast<EffectObject*>(CreateEffect(&host, name.c_str(), testing::TestOwner()));
}

bool Busy(const EffectObject& effect) { return effect.GetLiveCount() >= kBusyPopulation; }

void LimitPreroll(EffectObject& effect) {
  float preroll = 0.0f;
  if (effect.GetProperty(kPreroll, &preroll) && preroll > static_cast<float>(kHarnessPreroll)) {
    const float limited = static_cast<float>(kHarnessPreroll);
    effect.SetProperty(kPreroll, &limited);
  }
}

const host::ModuleLoader& OpenedModule(const char* target) {
  static host::ModuleLoader module;
  static const bool opened = module.Open(MOTES_BUILD_DIR "/libmotes.so");
  if (!opened) {
    std::fprintf(stderr, "%s: cannot open the module: %s\n", target, module.Error().c_str());
    std::abort();
  }
  return module;
}

}  // namespace motes::fuzz
