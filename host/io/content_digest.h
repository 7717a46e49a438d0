// A 128-bit digest of bytes and files (XXH3-128, streamed): what names a
// scene's content and a build in the checkpoint files, and what tells a
// damaged checkpoint from a whole one. Not a cryptographic hash: it tells
// apart files that differ by accident or by edit, not by design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace motes::host {

class ContentDigest {
 public:
  struct Value {
    uint64_t high = 0;
    uint64_t low = 0;
    friend bool operator==(const Value&, const Value&) = default;
    // 32 lower-case hex digits, high half first.
    std::string Hex() const;
  };

  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  void Add(const void* data, std::size_t size);
  void Add(const std::string& text);
  // A number as 8 little-endian bytes, so that the digest does not depend
  // on how the caller's integers are laid out.
  void AddNumber(uint64_t value);
  // A text and its length, so that ("ab", "c") and ("a", "bc") differ.
  void AddField(const std::string& text);
  // The bytes of a regular file; false (the digest then holds what was read
  // before) with a reason.
  bool AddFile(const std::string& path, std::string* error);
  Value Finish() const;

  // The digest of one buffer.
  static Value Of(const void* data, std::size_t size);

 private:
  void* state_;
};

}  // namespace motes::host
