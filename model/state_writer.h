// Writes the run state of an effect (a snapshot) into a caller's buffer,
// field by field in the machine's own byte order. Without a buffer it only
// counts, which is how a snapshot's size is found before it is written: the
// same code path measures and writes, so the two cannot disagree.
//
// Snapshots live in memory beside the objects they came from (the host's
// checkpoints); they are not a file format and are read back only by the
// same build of the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace motes {

class StateWriter {
 public:
  // Counting only.
  StateWriter() = default;
  // Writes into `buffer` of `capacity` bytes; writes past the end are
  // counted but dropped (Overflowed() tells).
  StateWriter(void* buffer, std::size_t capacity)
      : out_(static_cast<unsigned char*>(buffer)), capacity_(buffer != nullptr ? capacity : 0) {}

  void Bytes(const void* data, std::size_t count) {
    if (out_ != nullptr) {
      // While nothing overflowed, size_ <= capacity_.
      if (!overflowed_ && count <= capacity_ - size_) {
        if (count > 0) std::memcpy(out_ + size_, data, count);
      } else {
        overflowed_ = true;
      }
    }
    size_ += count;
  }
  void U8(uint8_t v) { Bytes(&v, sizeof v); }
  void U32(uint32_t v) { Bytes(&v, sizeof v); }
  void I32(int32_t v) { Bytes(&v, sizeof v); }
  void F32(float v) { Bytes(&v, sizeof v); }

  // The next `count` bytes of the buffer, for the caller to fill (null,
  // counted as written, when counting only or when they do not fit).
  unsigned char* Claim(std::size_t count) {
    unsigned char* at = nullptr;
    if (out_ != nullptr && !overflowed_ && count <= capacity_ - size_) {
      at = out_ + size_;
    } else if (out_ != nullptr) {
      overflowed_ = true;
    }
    size_ += count;
    return at;
  }

  // Counting only (no buffer): Count adds bytes without naming them.
  bool Counting() const { return out_ == nullptr; }
  void Count(std::size_t count) { size_ += count; }

  // Bytes counted so far (written or not).
  std::size_t Size() const { return size_; }
  bool Overflowed() const { return overflowed_; }

 private:
  unsigned char* out_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace motes
