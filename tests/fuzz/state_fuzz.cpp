// Input: one control byte, then the bytes of a snapshot. Every effect type,
// set up the same way each time, restores the bytes. A snapshot it accepts
// must describe a state the effect can stand in: saved again, the snapshot
// restores into a fresh effect of the type and saves to the same bytes; the
// effect then runs and draws frames, and its clone runs one.
//
// Bit 0 of the control byte writes the input's own length into the
// snapshot's size field, so that mutations past the header are not all
// refused for the length alone.
//
// The seeds in tests/fuzz/corpus/state are real snapshots of every type at
// several ages; they are written by running this program with
// MOTES_STATE_SEEDS=<folder> (it writes them and exits).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "motes/keys.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes;

// Where a snapshot keeps its own length: after the magic and the version.
constexpr std::size_t kSizeField = 8;
constexpr int32_t kFrames = 4;
// What the frames after a restore may draw. A snapshot may hold any
// schedule and parameter values the properties allow: a million births an
// emission, each flare a billion pixels wide. A few hundred frame-filling
// records drawn for a few frames take tens of seconds under the
// sanitizers, so the harness lowers the population cap to this and draws
// only while the population is within it (a larger restored population is
// stepped, not drawn). Drawing large populations is covered by the unit
// tests and the benchmarks.
constexpr int32_t kHarnessPopulation = 32;

[[noreturn]] void Fault(const char* what, const std::string& type) {
  std::fprintf(stderr, "state_fuzz: %s: %s\n", type.c_str(), what);
  std::abort();
}

// One effect of the type and the point it is born from, always set up the
// same way: the seeds are made and the inputs read against this set-up.
struct Subject {
  Subject(testing::RecordingHost& host, const std::string& type) : type(type) {
    shape = fuzz::NewShape(host, kPointShapeName);
    effect = fuzz::NewEffect(host, type);
    if (shape == nullptr || effect == nullptr) return;
    const float middle = 0.5f;
    shape->SetProperty(kPositionX, &middle);
    shape->SetProperty(kPositionY, &middle);
    auto set = [&](const char* key, float value) { effect->SetProperty(key, &value); };
    set(kLifetime, 30);
    set(kLimit, 400);
    set(kParticlesPerEmission, 4);
    set(kSpeed, 40);
    set(kGravity, 10);
    float on = 0;
    const int32_t one = 1;
    std::memcpy(&on, &one, sizeof on);
    effect->SetProperty(kEdgeInteraction, &on);
    // Types that draw no sprites refuse these.
    effect->AddImage(u"dot.png", nullptr);
    effect->AddImage(u"star.png", u"flake.png");
    effect->SetShape(shape);
  }
  ~Subject() {
    if (effect != nullptr) effect->Destroy();
    if (shape != nullptr) shape->Destroy();
  }
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  bool Made() const { return shape != nullptr && effect != nullptr; }
  void Frame(int32_t frame) {
    shape->Update(frame);
    effect->Update(frame);
  }
  // A frame drawn, or only stepped for a large population.
  void BoundedFrame(int32_t frame) {
    if (effect->GetLiveCount() <= kHarnessPopulation) {
      Frame(frame);
    } else {
      shape->Update(frame);
      effect->Simulate(frame);
    }
  }
  std::vector<uint8_t> Save() const {
    const int32_t size = effect->SaveState(nullptr, 0);
    if (size <= 0) Fault("no snapshot size", type);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (effect->SaveState(bytes.data(), size) != size) Fault("the snapshot did not fit its own size", type);
    return bytes;
  }

  std::string type;
  EmitterShape* shape = nullptr;
  EffectObject* effect = nullptr;
};

void WriteSeeds(const char* folder) {
  const std::unique_ptr<testing::RecordingHost> host = fuzz::FreshHost();
  for (const std::string& type : fuzz::EffectTypeNames()) {
    Subject subject(*host, type);
    if (!subject.Made()) continue;
    int32_t frame = 0;
    for (int32_t age : {0, 3, 12, 45}) {
      for (; frame < age; ++frame) subject.Frame(frame);
      const std::vector<uint8_t> snapshot = subject.Save();
      const std::string path = std::string(folder) + "/" + type + "_frame" + std::to_string(age);
      std::FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr) Fault("cannot write a seed", path);
      const uint8_t control = 0;
      std::fwrite(&control, 1, 1, out);
      std::fwrite(snapshot.data(), 1, snapshot.size(), out);
      std::fclose(out);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("MOTES_STATE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  std::vector<uint8_t> snapshot(data + 1, data + size);
  if ((control & 1) != 0 && snapshot.size() >= kSizeField + 4) {
    const auto length = static_cast<uint32_t>(snapshot.size());
    std::memcpy(snapshot.data() + kSizeField, &length, sizeof length);
  }
  const auto length = static_cast<int32_t>(snapshot.size());

  const std::unique_ptr<testing::RecordingHost> host = fuzz::FreshHost();
  for (const std::string& type : fuzz::EffectTypeNames()) {
    Subject subject(*host, type);
    if (!subject.Made()) continue;
    if (subject.effect->RestoreState(snapshot.data(), length) != 1) continue;

    const std::vector<uint8_t> again = subject.Save();
    {
      Subject fresh(*host, type);
      if (fresh.effect->RestoreState(again.data(), static_cast<int32_t>(again.size())) != 1) {
        Fault("a snapshot of a restored state is refused", type);
      }
      if (fresh.Save() != again) Fault("a restored snapshot saves to other bytes", type);
    }

    const auto cap = static_cast<float>(kHarnessPopulation);
    subject.effect->SetProperty(kLimit, &cap);
    for (int32_t f = 0; f < kFrames && !fuzz::Busy(*subject.effect); ++f) subject.BoundedFrame(f);
    subject.Save();
    EffectObject* clone = subject.effect->Clone();
    if (clone != nullptr) {
      if (clone->GetLiveCount() <= kHarnessPopulation) clone->Update(kFrames);
      clone->Destroy();
    }
  }
  return 0;
}
