// What the fuzz targets share: a recording host with a 64x48 frame buffer
// and a few images, and every shape and effect type the module builds,
// created through its entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/effect_object.h"
#include "model/emitter_shape.h"
#include "tests/support/recording_host.h"

namespace motes::fuzz {

// The host every object of one input talks to. Its random stream restarts
// for each input, so that a crash reproduces from the input alone.
testing::RecordingHost& FreshHost();

// Type names the module announces and builds (types it announces without
// building are left out after one try).
const std::vector<std::string>& ShapeTypeNames();
const std::vector<std::string>& EffectTypeNames();

EmitterShape* NewShape(testing::RecordingHost& host, const std::string& name);
EffectObject* NewEffect(testing::RecordingHost& host, const std::string& name);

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
