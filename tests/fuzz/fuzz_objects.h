// What the fuzz targets share: a recording host with a 64x48 frame buffer
// and a few images, and every shape and effect type the module builds,
// created through its entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/module_loader.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes::fuzz {

// The host every object of one input talks to, made for that input alone,
// so that a crash reproduces from the input alone. It must outlive the
// input's objects.
std::unique_ptr<testing::RecordingHost> FreshHost();

// The fuzz build's libmotes.so, opened once through its entry points as
// the host opens it; aborts, naming `target`, when it does not open.
const host::ModuleLoader& OpenedModule(const char* target);

// Type names the module announces and builds (types it announces without
// building are left out after one try).
const std::vector<std::string>& ShapeTypeNames();
const std::vector<std::string>& EffectTypeNames();

EmitterShape* NewShape(testing::RecordingHost& host, const std::string& name);
EffectObject* NewEffect(testing::RecordingHost& host, const std::string& name);

// What one input asks of an effect stays within a second or so under the
// sanitizers, which make the module ten to twenty times slower: frames of
// a population near the cap and prerolls that spend their whole work
// budget are legitimate and take seconds there (the unit tests cover those
// bounds). Once an effect holds kBusyPopulation particles it runs no
// further frames of the input, and a rewind prerolls at most
// kHarnessPreroll frames; every path still runs with the input's values.
inline constexpr int32_t kBusyPopulation = 1 << 13;
inline constexpr int32_t kHarnessPreroll = 2;
bool Busy(const EffectObject& effect);
// Lowers the effect's preroll to kHarnessPreroll when it asks for more.
void LimitPreroll(EffectObject& effect);

// Reads input bytes in order; past the end every read gives zeros.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t Bits32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  // A zero-terminated text of at most maxLength characters.
  std::string Text(std::size_t maxLength) {
    std::string text;
    const std::size_t length = Byte() % (maxLength + 1);
    for (std::size_t i = 0; i < length && !Empty(); ++i) {
      const char c = static_cast<char>(Byte());
      if (c == '\0') break;
      text.push_back(c);
    }
    return text;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace motes::fuzz
