/*
 * Turns a checkpoint into one stream of bytes and back, and judges whether a file on disk can be
 * restored. Write sends the header, the size table and the snapshots to both a running hash and
 * the output file, then appends the digest and commits. Read checks in stages: layout against file
 * length, checksum over the bytes, and last the identity. Matches shares the layout stage and
 * skips the checksum, so it costs little but proves less.
 */
#include "host/render/checkpoint_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

#include "host/io/errno_text.h"
#include "host/io/input_file.h"
#include "host/io/output_file.h"

namespace motes::host {
namespace {

constexpr char kMagic[8] = {'M', 'O', 'T', 'E', 'S', 'C', 'K', 'P'};
// The fixed fields add up to this: 8 magic, 4 format, 4 effect count, 16 scene, 16 build, 4 frame,
// 4 seed and 8 position make 64. The size table starts right after it.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kSumBytes = 16;
constexpr char kPrefix[] = "checkpoint_";
constexpr char kSuffix[] = ".motes";

// Shifting instead of copying memory gives the same file on a host of either byte order:
// 0x01020304 is stored as 04 03 02 01.
void Put32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const unsigned char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{at[i]} << (8 * i);
  return v;
}
uint64_t Get64(const unsigned char* at) {
  uint64_t v = 0;
  // The byte is widened before the shift; as a plain int it could not be shifted by 32 or more,
  // which the upper four bytes need.
  for (int i = 0; i < 8; ++i) v |= uint64_t{at[i]} << (8 * i);
  return v;
}
void PutDigest(unsigned char* at, const ContentDigest::Value& d) {
  Put64(at, d.high);
  Put64(at + 8, d.low);
}
ContentDigest::Value GetDigest(const unsigned char* at) { return {Get64(at), Get64(at + 8)}; }

// The fixed fields once decoded. Magic and format are left out because ReadLayout accepts a single
// value for each.
struct Header {
  uint32_t effects = 0;
  CheckpointIdentity identity;
  int32_t frame = 0;
  uint32_t seed = 0;
  uint64_t position = 0;
};

void EncodeHeader(const Header& h, unsigned char* out) {
  std::memcpy(out, kMagic, sizeof kMagic);
  Put32(out + 8, CheckpointFile::kFormat);
  Put32(out + 12, h.effects);
  PutDigest(out + 16, h.identity.scene);
  PutDigest(out + 32, h.identity.build);
  // A negative frame keeps its bits: -1 is stored as 0xFFFFFFFF and the cast in ReadLayout gives
  // -1 again.
  Put32(out + 48, static_cast<uint32_t>(h.frame));
  Put32(out + 52, h.seed);
  Put64(out + 56, h.position);
}

// Reads exactly `size` bytes at `offset`; false with a reason.
bool ReadAt(int fd, void* data, std::size_t size, uint64_t offset, std::string* why) {
  auto* bytes = static_cast<unsigned char*>(data);
  // One pread may return fewer bytes than asked for, so the loop moves pointer, size and offset on
  // until the request is filled. The explicit offset leaves the descriptor's own position alone.
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    // A signal that interrupts the call before any data arrives is no failure; the same range is
    // asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = "cannot be read: " + ErrnoText::Of(errno);
      return false;
    }
    // Zero bytes while some are still wanted means the file ends here, which can happen even after
    // the length check if it shrank since.
    if (n == 0) {
      *why = "is cut short";
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The header and the snapshot sizes, checked against the file's length.
// kRestorable when they hold together.
CheckpointFile::Verdict ReadLayout(InputFile& file, Header* h, std::vector<uint64_t>* sizes, std::string* why) {
  using Verdict = CheckpointFile::Verdict;
  const auto length = static_cast<uint64_t>(file.Size());
  unsigned char head[kHeaderBytes];
  // The smallest valid file has no effects: 64 bytes of header and 16 of checksum, 80 in all.
  if (length < kHeaderBytes + kSumBytes) {
    *why = "is too short to be a checkpoint (" + std::to_string(length) + " bytes)";
    return Verdict::kDamaged;
  }
  if (!ReadAt(file.Descriptor(), head, sizeof head, 0, why)) return Verdict::kDamaged;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) {
    *why = "is not a checkpoint file";
    return Verdict::kDamaged;
  }
  const uint32_t format = Get32(head + 8);
  // Checked before the other fields are decoded, since another format may place them elsewhere. It
  // is reported as another build, not as damage.
  if (format != CheckpointFile::kFormat) {
    *why = "is a checkpoint of format " + std::to_string(format) + ", not " + std::to_string(CheckpointFile::kFormat);
    return Verdict::kOtherBuild;
  }
  h->effects = Get32(head + 12);
  h->identity.scene = GetDigest(head + 16);
  h->identity.build = GetDigest(head + 32);
  h->frame = static_cast<int32_t>(Get32(head + 48));
  h->seed = Get32(head + 52);
  h->position = Get64(head + 56);
  // The count is bounded before it sizes an allocation. Three effects need 64 + 24 + 16 = 104
  // bytes, so a 100-byte file naming three is refused here. The product is taken in 64 bits and
  // cannot wrap.
  if (h->effects > CheckpointFile::kMaxEffects || kHeaderBytes + 8 * uint64_t{h->effects} + kSumBytes > length) {
    *why = "names " + std::to_string(h->effects) + " effects, more than its " + std::to_string(length) + " bytes hold";
    return Verdict::kDamaged;
  }
  std::vector<unsigned char> table(8 * std::size_t{h->effects});
  if (!table.empty() && !ReadAt(file.Descriptor(), table.data(), table.size(), kHeaderBytes, why)) {
    return Verdict::kDamaged;
  }
  uint64_t total = kHeaderBytes + table.size() + kSumBytes;
  sizes->resize(h->effects);
  for (uint32_t i = 0; i < h->effects; ++i) {
    const uint64_t size = Get64(table.data() + 8 * std::size_t{i});
    // These limits also keep the sum below from overflowing: at most 65536 sizes under 2^31 stay
    // below 2^47.
    if (size == 0 || size > CheckpointFile::kMaxSnapshotBytes) {
      *why = "holds a snapshot of " + std::to_string(size) + " bytes, which no effect writes";
      return Verdict::kDamaged;
    }
    (*sizes)[i] = size;
    total += size;
  }
  // The length must fit exactly, in both directions. Two snapshots of 100 and 50 bytes need 64 +
  // 16 + 150 + 16 = 246 bytes; 245 is cut short and 247 has bytes past its end.
  if (total != length) {
    *why = (total > length ? "is cut short (" : "has bytes past its end (") + std::to_string(length) +
           " bytes where its layout needs " + std::to_string(total) + ")";
    return Verdict::kDamaged;
  }
  return Verdict::kRestorable;
}

// The scene is compared first, so a file that differs in both is reported as another scene, and a
// build mismatch from here implies the scene matched.
CheckpointFile::Verdict Compare(const CheckpointIdentity& found, const CheckpointIdentity& wanted, std::string* why) {
  if (found.scene != wanted.scene) {
    *why =
        "was made from another scene (content " + found.scene.Hex() + ", this scene's is " + wanted.scene.Hex() + ")";
    return CheckpointFile::Verdict::kOtherScene;
  }
  if (found.build != wanted.build) {
    *why =
        "was made by another build of motes (build " + found.build.Hex() + ", this one is " + wanted.build.Hex() + ")";
    return CheckpointFile::Verdict::kOtherBuild;
  }
  return CheckpointFile::Verdict::kRestorable;
}

}  // namespace

std::string CheckpointFile::Name(int32_t frame) {
  char text[48];
  // Five digits are a minimum, not a limit: frame 120 gives 00120 and frame 1234567 keeps its
  // seven digits. The longest result, with an 11-character number, still fits the buffer.
  std::snprintf(text, sizeof text, "%s%05d%s", kPrefix, static_cast<int>(frame), kSuffix);
  return text;
}

bool CheckpointFile::Match(const std::string& name, int32_t* frame) {
  const std::size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  // The length test comes first so that prefix and suffix cannot overlap and at least one
  // character lies between them.
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
    return false;
  }
  const char* begin = name.data() + prefix;
  const char* end = name.data() + name.size() - suffix;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // Refuses numbers too large for 32 bits, trailing characters such as "00120x", negative frames
  // and fewer than five digits.
  if (ec != std::errc() || ptr != end || value < 0 || end - begin < 5) return false;
  // One name per frame: "checkpoint_00120", never "checkpoint_000120".
  if (Name(value) != name) return false;
  *frame = value;
  return true;
}

bool CheckpointFile::Write(const std::string& path, const Checkpoint& checkpoint, const CheckpointIdentity& identity,
                           std::string* error) {
  Header h;
  h.effects = static_cast<uint32_t>(checkpoint.effects.size());
  h.identity = identity;
  h.frame = checkpoint.frame;
  h.seed = checkpoint.random.Seed();
  h.position = checkpoint.random.Position();
  // Header and size table share one buffer, so they are hashed and written in a single step.
  std::vector<unsigned char> head(kHeaderBytes + 8 * checkpoint.effects.size());
  EncodeHeader(h, head.data());
  for (std::size_t i = 0; i < checkpoint.effects.size(); ++i) {
    Put64(head.data() + kHeaderBytes + 8 * i, checkpoint.effects[i].size);
  }
  XXH3_state_t* sum = XXH3_createState();
  if (sum == nullptr) {
    *error = "out of memory";
    return false;
  }
  XXH3_128bits_reset(sum);
  OutputFile file;
  bool ok = file.Open(path, error);
  // After the first failure this does nothing, so `error` keeps the reason of the step that
  // failed. Hashing and writing the same bytes together keeps the checksum in line with the file.
  const auto put = [&](const void* data, std::size_t size) {
    if (!ok || size == 0) return;
    XXH3_128bits_update(sum, data, size);
    ok = file.Write(data, size, error);
  };
  put(head.data(), head.size());
  for (const Checkpoint::Snapshot& s : checkpoint.effects) put(s.bytes.get(), s.size);
  const XXH128_hash_t digest = XXH3_128bits_digest(sum);
  XXH3_freeState(sum);
  unsigned char trailer[kSumBytes];
  PutDigest(trailer, {digest.high64, digest.low64});
  // Written directly and not through `put`, because the checksum does not cover itself.
  if (ok) ok = file.Write(trailer, sizeof trailer, error);
  if (ok) ok = file.Commit(error);
  return ok;
}

CheckpointFile::Verdict CheckpointFile::Read(const std::string& path, const CheckpointIdentity& identity,
                                             Checkpoint* checkpoint, std::string* why) {
  struct stat named {};
  // Asking for the name itself tells a missing file from one that exists but cannot be opened. A
  // symbolic link whose target is gone still has a name, so it goes on to Open.
  if (::lstat(path.c_str(), &named) != 0 && errno == ENOENT) {
    *why = "does not exist";
    return Verdict::kMissing;
  }
  InputFile file;
  if (!file.Open(path, why)) {
    *why = "cannot be opened: " + *why;
    return Verdict::kDamaged;
  }
  Header h;
  std::vector<uint64_t> sizes;
  const Verdict layout = ReadLayout(file, &h, &sizes, why);
  if (layout != Verdict::kRestorable) return layout;
  // The checksum covers the header too, so a damaged identity is told as
  // damage, not as another scene.
  XXH3_state_t* sum = XXH3_createState();
  if (sum == nullptr) {
    *why = "cannot be checked: out of memory";
    return Verdict::kDamaged;
  }
  XXH3_128bits_reset(sum);
  std::vector<unsigned char> head(kHeaderBytes + 8 * sizes.size());
  // The header and table are read again as raw bytes, since the checksum covers them in their
  // stored form.
  bool ok = ReadAt(file.Descriptor(), head.data(), head.size(), 0, why);
  if (ok) XXH3_128bits_update(sum, head.data(), head.size());
  // From here on the caller's checkpoint is overwritten, whatever the verdict turns out to be.
  checkpoint->effects.clear();
  checkpoint->effects.resize(sizes.size());
  uint64_t offset = head.size();
  for (std::size_t i = 0; ok && i < sizes.size(); ++i) {
    Checkpoint::Snapshot& s = checkpoint->effects[i];
    s.size = s.capacity = static_cast<std::size_t>(sizes[i]);
    // The array is left uninitialised because ReadAt fills all of it; a failed read ends in
    // kDamaged.
    s.bytes.reset(new unsigned char[s.size]);
    ok = ReadAt(file.Descriptor(), s.bytes.get(), s.size, offset, why);
    if (ok) XXH3_128bits_update(sum, s.bytes.get(), s.size);
    offset += sizes[i];
  }
  unsigned char trailer[kSumBytes];
  if (ok) ok = ReadAt(file.Descriptor(), trailer, sizeof trailer, offset, why);
  const XXH128_hash_t digest = XXH3_128bits_digest(sum);
  // Freed before `ok` is looked at, so a failed read releases the state too.
  XXH3_freeState(sum);
  if (!ok) return Verdict::kDamaged;
  if (!(GetDigest(trailer) == ContentDigest::Value{digest.high64, digest.low64})) {
    *why = "is damaged: its checksum does not match its bytes";
    return Verdict::kDamaged;
  }
  const Verdict match = Compare(h.identity, identity, why);
  if (match != Verdict::kRestorable) return match;
  // Frame and random stream are set last, once layout, checksum and identity have all held.
  checkpoint->frame = h.frame;
  checkpoint->random.Resume(h.seed, h.position);
  return Verdict::kRestorable;
}

// A file of another format fails in ReadLayout and counts as no match, as does one that cannot be
// opened. Damage inside a snapshot goes unnoticed here as long as the length is right.
bool CheckpointFile::Matches(const std::string& path, const CheckpointIdentity& identity) {
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) return false;
  Header h;
  std::vector<uint64_t> sizes;
  return ReadLayout(file, &h, &sizes, &why) == Verdict::kRestorable && h.identity == identity;
}

}  // namespace motes::host
