/*
 * Writes a file through a temporary in the target's own folder, so that the target's name passes
 * to the complete new content in one step. Open checks the target, registers the temporary with
 * InterruptGuard and creates it; Write fills it; Commit or CommitExchange flushes it, checks the
 * target again and moves it into place. A commit that fails, or an object destroyed before one,
 * goes through Abandon, which removes the temporary and frees its guard slot. Standard output
 * skips all this: the caller's stream is written directly and is not closed.
 */
#include "host/io/output_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/io/checked_output.h"
#include "host/io/errno_text.h"
#include "host/io/input_file.h"
#include "host/io/interrupt_guard.h"

namespace motes::host {
namespace {

// Only a name that is already taken uses up another attempt; other errors end the loop in Open at
// once.
constexpr int kCreateAttempts = 64;
// Bytes of the target's name kept in its temporary's name, so that the
// temporary of a long name still fits the file system's name limit.
constexpr std::size_t kNameBytesKept = 96;
// Must agree with the "%016llx" in TemporaryName, since IsTemporaryName refuses a tail of another
// length.
constexpr int kUniqueDigits = 16;

// Without random bytes at hand the clock takes their place. The counter then still keeps apart two
// calls within the same second, as its odd multiplier maps different counts to different numbers.
unsigned long long UniqueNumber() {
  static std::atomic<unsigned long long> counter{0};
  unsigned long long random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    random = static_cast<unsigned long long>(std::time(nullptr)) * 0x9e3779b97f4a7c15ull;
  }
  return random ^ (counter.fetch_add(1) * 0xbf58476d1ce4e5b9ull);
}

// "a/b.png" gives "a", "/b.png" gives "/", and "b.png" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LeftAlone(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file; it is left as it is";
  return std::string("is ") + InputFile::KindName(mode) +
         ", not a regular file; it is left as it is (use - to write to standard output)";
}

}  // namespace

// Target "a.png", writer 42 and unique 255 give ".a.png.42-00000000000000ff" and the suffix.
// IsTemporaryName reads this form back, so the two must change together.
std::string OutputFile::TemporaryName(const std::string& targetName, pid_t writer, unsigned long long unique) {
  char digits[kUniqueDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", unique);
  return "." + targetName.substr(0, kNameBytesKept) + "." + std::to_string(writer) + "-" + digits + kTemporarySuffix;
}

// Taken apart from the right, because the target's name may itself hold dots and dashes. `writer`
// is set only when the whole name matches.
bool OutputFile::IsTemporaryName(const std::string& name, pid_t* writer) {
  const std::size_t suffix = std::strlen(kTemporarySuffix);
  if (name.size() < 1 + suffix || name[0] != '.' || name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0) {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - suffix);
  const std::size_t dot = stem.rfind('.');
  // A dot at 0 is the leading one, so no target name stands before the pid.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string tail = stem.substr(dot + 1);  // "<pid>-<16 hex digits>"
  const std::size_t dash = tail.find('-');
  if (dash == std::string::npos || tail.size() - dash - 1 != kUniqueDigits) return false;
  for (std::size_t i = dash + 1; i < tail.size(); ++i) {
    if (std::strchr("0123456789abcdef", tail[i]) == nullptr) return false;
  }
  long long pid = 0;
  const auto [end, ec] = std::from_chars(tail.data(), tail.data() + dash, pid);
  // The number must reach exactly to the dash, so "12x-" is refused, as are zero, negative and too
  // large pids.
  if (ec != std::errc() || end != tail.data() + dash || pid <= 0 || pid > INT_MAX) return false;
  *writer = static_cast<pid_t>(pid);
  return true;
}

OutputFile::~OutputFile() { Abandon(); }

// Returns an empty text when the target may be written, else the reason. lstat looks at the name
// itself, so a link is seen as a link. With followLink, a link to a regular file also changes
// target_ and sets notice_.
std::string OutputFile::CheckTarget(const std::string& path, bool followLink) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return {};
    return ErrnoText::Of(errno);
  }
  if (S_ISREG(link.st_mode)) return {};
  if (!S_ISLNK(link.st_mode)) return LeftAlone(link.st_mode);
  struct stat pointee {};
  if (::stat(path.c_str(), &pointee) != 0) {
    if (errno == ENOENT) return "is a symbolic link to a missing file; it is left as it is";
    return "is a symbolic link that cannot be followed (" + ErrnoText::Of(errno) + "); it is left as it is";
  }
  if (!S_ISREG(pointee.st_mode)) {
    return std::string("is a symbolic link to ") + InputFile::KindName(pointee.st_mode) +
           ", not to a regular file; it is left as it is";
  }
  // Open has already resolved target_, so a link found at the commit has appeared since.
  if (!followLink) return "has become a symbolic link while it was written; it is left as it is";
  // The rename must act on the resolved path; on the link's own name it would replace the link and
  // leave the file behind it unchanged.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return "is a symbolic link that cannot be resolved (" + ErrnoText::Of(errno) + ")";
  target_ = real;
  std::free(real);
  notice_ = path + " is a symbolic link: its target " + target_ + " is replaced";
  return {};
}

bool OutputFile::Open(const std::string& path, std::string* error, std::FILE* standardOutput) {
  Abandon();
  notice_.clear();
  if (path == kStandardOutput) {
    stream_ = standardOutput;
    toStandardOutput_ = true;
    target_ = path;
    return true;
  }
  if (path.empty()) {
    *error = "no file name given";
    return false;
  }
  target_ = path;
  const std::string why = CheckTarget(path, true);
  if (!why.empty()) {
    *error = why;
    return false;
  }
  // A replaced file keeps its permissions; a new one gets 0666 less umask.
  struct stat existing {};
  // Looked up after CheckTarget, so for a link these are the permissions of the file it leads to.
  const bool replaces = ::stat(target_.c_str(), &existing) == 0;
  const std::string folder = FolderOf(target_);
  const std::string name = NameOf(target_);
  int fd = -1;
  int failure = 0;
  for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
    temporary_ = (folder == "/" ? std::string("/") : folder + "/") + TemporaryName(name, ::getpid(), UniqueNumber());
    // Guarded before it exists: a signal on another thread must find it.
    guard_ = InterruptGuard::Reserve(temporary_);
    // kEnding is no slot, so there is nothing to release, and no file has been created.
    if (guard_ == InterruptGuard::kEnding) {
      failure = EINTR;
      break;
    }
    // O_EXCL refuses a name that exists in whatever form, so no other file is opened or truncated.
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Saved before the guard calls and used after the loop, whatever they do to errno.
    failure = errno;
    InterruptGuard::Created(guard_);
    if (fd >= 0) break;
    InterruptGuard::Release(guard_);
    guard_ = -1;
    if (failure != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot create a file in " + folder + ": " + ErrnoText::Of(failure);
    // Nothing was created under this name, and after EEXIST it belongs to another file, so Abandon
    // must not find it and unlink it.
    temporary_.clear();
    guard_ = -1;
    return false;
  }
  // fchmod is not subject to the umask. The mask leaves out the set-user-ID, set-group-ID and
  // sticky bits.
  if (replaces) ::fchmod(fd, existing.st_mode & 0777);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = "cannot write " + temporary_ + ": " + ErrnoText::Of(errno);
    ::close(fd);
    Abandon();
    return false;
  }
  return true;
}

bool OutputFile::Write(const void* data, std::size_t size, std::string* error) {
  if (stream_ == nullptr) {
    *error = "the file is not open";
    return false;
  }
  // Cleared so that an old errno is not taken for the cause. Success may only mean that the bytes
  // are buffered; a later failure shows up in Finish.
  errno = 0;
  if (size == 0 || std::fwrite(data, 1, size, stream_) == size) return true;
  *error = "cannot write: " + ErrnoText::Of(toStandardOutput_ ? CheckedOutput::Cause(stream_, errno) : errno);
  return false;
}

bool OutputFile::Commit(std::string* error) { return Finish(nullptr, nullptr, error); }

// `keep` is given the path of the file being replaced and answers whether the replacement may
// stand. `refused` tells its refusal, or a target that appeared meanwhile, from a failure of the
// system.
bool OutputFile::CommitExchange(const std::function<bool(const std::string& replaced)>& keep, bool* refused,
                                std::string* error) {
  *refused = false;
  if (toStandardOutput_) {
    *error = "standard output cannot be swapped";
    return false;
  }
  return Finish(&keep, refused, error);
}

bool OutputFile::Replace(const std::function<bool(const std::string& replaced)>* keep, bool* refused,
                         std::string* error) {
  if (keep == nullptr) {
    if (std::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
    *error = "cannot replace it: " + ErrnoText::Of(errno);
    return false;
  }
  // After the swap the old file lies under the temporary's name, so `keep` judges the very file
  // that was replaced, with no gap for another change.
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    if ((*keep)(temporary_)) return true;
    *refused = true;
    // Swapping back puts the new content under the temporary's name again, where Finish's Abandon
    // removes it.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
      // The replaced file stays reachable under the temporary's name.
      *error = "cannot put the replaced file back (it is " + temporary_ + "): " + ErrnoText::Of(errno);
      // The temporary's name now holds the only copy of the replaced file. Giving up the guard and
      // the name keeps the signal handler and Abandon from deleting it.
      InterruptGuard::Release(guard_);
      guard_ = -1;
      temporary_.clear();
      return false;
    }
    *error = "the file changed while it was replaced; it is left as it was";
    return false;
  }
  const int failure = errno;
  if (failure == ENOENT) {
    // No target to swap with: created only while there is still none.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) {
      *refused = true;
      *error = "the file was created while it was written; it is left as it is";
      return false;
    }
    *error = "cannot create it: " + ErrnoText::Of(errno);
    return false;
  }
  // EINVAL comes from a file system without the exchange flag, ENOSYS from a kernel without the
  // call; other errors are final.
  if (failure != EINVAL && failure != ENOSYS) {
    *error = "cannot replace it: " + ErrnoText::Of(failure);
    return false;
  }
  // A file system that cannot swap: looked at just before the rename.
  if (!(*keep)(target_)) {
    *refused = true;
    *error = "the file changed while it was replaced; it is left as it was";
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
  *error = "cannot replace it: " + ErrnoText::Of(errno);
  return false;
}

bool OutputFile::Finish(const std::function<bool(const std::string& replaced)>* keep, bool* refused,
                        std::string* error) {
  if (stream_ == nullptr) {
    *error = "the file is not open";
    return false;
  }
  if (toStandardOutput_) {
    errno = 0;
    const bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (!ok) *error = "cannot write to standard output: " + ErrnoText::Of(CheckedOutput::Cause(stream_, errno));
    stream_ = nullptr;
    toStandardOutput_ = false;
    return ok;
  }
  // The first failure's errno is the cause; later calls may overwrite it.
  int failure = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) failure = errno != 0 ? errno : EIO;
  // The content is synced before the rename, so that after a power cut the target's name does not
  // lead to data that never reached the disk.
  if (failure == 0 && durable_ && ::fsync(::fileno(stream_)) != 0) failure = errno;
  // Closed even after a failure, to free the stream; the null that follows keeps Abandon from
  // closing it twice.
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (failure == 0 && closed != 0) failure = errno;
  if (failure != 0) {
    *error = "cannot write: " + ErrnoText::Of(failure);
    Abandon();
    return false;
  }
  // Looked at again: the name may have changed while the file was written.
  const std::string why = CheckTarget(target_, false);
  if (!why.empty()) {
    *error = why;
    Abandon();
    return false;
  }
  if (!Replace(keep, refused, error)) {
    Abandon();
    return false;
  }
  if (durable_) {
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  if (keep != nullptr) {
    // What the swap left under the temporary's name: the replaced file.
    ::unlink(temporary_.c_str());
  }
  // Released only now that the temporary's name is gone, renamed or unlinked. With the name
  // cleared, a later Abandon has nothing to remove.
  InterruptGuard::Release(guard_);
  guard_ = -1;
  temporary_.clear();
  return true;
}

// Can be repeated: each call leaves no stream, no name and no token, and Release ignores a token
// of -1.
void OutputFile::Abandon() {
  if (toStandardOutput_) {
    // Standard output is not ours to close.
    stream_ = nullptr;
    toStandardOutput_ = false;
    return;
  }
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  InterruptGuard::Release(guard_);
  guard_ = -1;
}

}  // namespace motes::host
