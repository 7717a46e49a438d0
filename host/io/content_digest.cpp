/*
 * Feeds bytes into one streaming XXH3 state that the object owns from construction to destruction.
 * Numbers, fields and files all end in the raw Add, so the order of the calls is part of the
 * digest. Finish reads the state without changing it, so more can be added afterwards.
 */
#include "host/io/content_digest.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

#include "host/io/errno_text.h"
#include "host/io/input_file.h"

namespace motes::host {
namespace {

XXH3_state_t* State(void* state) { return static_cast<XXH3_state_t*>(state); }

constexpr std::size_t kReadBytes = std::size_t{1} << 20;

}  // namespace

std::string ContentDigest::Value::Hex() const {
  // Two halves of 16 digits and the terminator; the zero padding keeps the length at 32 for small
  // values.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return text;
}

ContentDigest::ContentDigest() : state_(XXH3_createState()) {
  if (state_ == nullptr) throw std::bad_alloc();
  XXH3_128bits_reset(State(state_));
}

ContentDigest::~ContentDigest() { XXH3_freeState(State(state_)); }

void ContentDigest::Add(const void* data, std::size_t size) {
  // An empty buffer may come with a null pointer, which is not passed on.
  if (size > 0) XXH3_128bits_update(State(state_), data, size);
}

void ContentDigest::Add(const std::string& text) { Add(text.data(), text.size()); }

void ContentDigest::AddNumber(uint64_t value) {
  unsigned char bytes[8];
  // Lowest byte first: 258 becomes 2, 1 and six zeros on every machine.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  Add(bytes, sizeof bytes);
}

void ContentDigest::AddField(const std::string& text) {
  AddNumber(text.size());
  Add(text);
}

bool ContentDigest::AddFile(const std::string& path, std::string* error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  std::vector<unsigned char> buffer(kReadBytes);
  for (;;) {
    // A short read is added as it comes; only 0 means the end of the file.
    const ssize_t n = ::read(file.Descriptor(), buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = ErrnoText::Of(errno);
      return false;
    }
    Add(buffer.data(), static_cast<std::size_t>(n));
  }
}

ContentDigest::Value ContentDigest::Finish() const {
  const XXH128_hash_t h = XXH3_128bits_digest(State(state_));
  return Value{h.high64, h.low64};
}

ContentDigest::Value ContentDigest::Of(const void* data, std::size_t size) {
  const XXH128_hash_t h = XXH3_128bits(data, size);
  return Value{h.high64, h.low64};
}

}  // namespace motes::host
