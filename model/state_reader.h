// Reads a snapshot written by StateWriter, checking every read against the
// buffer's end: a truncated or foreign buffer makes the reader fail (and
// every later read yield zeros) instead of reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace motes {

class StateReader {
 public:
  StateReader(const void* buffer, std::size_t size)
      : in_(static_cast<const unsigned char*>(buffer)), size_(buffer != nullptr ? size : 0) {}

  // False (and `data` zeroed) when fewer than `count` bytes are left.
  bool Bytes(void* data, std::size_t count) {
    if (!ok_ || count > size_ - at_) {
      ok_ = false;
      if (count > 0) std::memset(data, 0, count);
      return false;
    }
    if (count > 0) std::memcpy(data, in_ + at_, count);
    at_ += count;
    return true;
  }
  // Skips `count` bytes, returning where they start (null when short).
  const unsigned char* Take(std::size_t count) {
    if (!ok_ || count > size_ - at_) {
      ok_ = false;
      return nullptr;
    }
    const unsigned char* start = in_ + at_;
    at_ += count;
    return start;
  }
  uint8_t U8() { return Read<uint8_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  int32_t I32() { return Read<int32_t>(); }
  float F32() { return Read<float>(); }

  // Every read so far was within the buffer.
  bool Ok() const { return ok_; }
  std::size_t Remaining() const { return size_ - at_; }
  // The whole buffer was read, no more and no less.
  bool AtEnd() const { return ok_ && at_ == size_; }

 private:
  template <class T>
  T Read() {
    T v{};
    Bytes(&v, sizeof v);
    return v;
  }

  const unsigned char* in_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace motes
