#include "tests/fuzz/fuzz_objects.h"

#include <memory>

#include "module/entry_points.h"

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

}  // namespace

testing::RecordingHost& FreshHost() {
  static std::unique_ptr<testing::RecordingHost> host;
  // A new host per input: no images or counts carry over.
  host = std::make_unique<testing::RecordingHost>();
  host->SetFrameSize(64, 48);
  host->Seed(7);
  AddImages(*host, "");
  return *host;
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

}  // namespace motes::fuzz
