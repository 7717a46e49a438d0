#include "host/io/output_folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/io/errno_text.h"
#include "host/io/interrupt_guard.h"
#include "host/io/output_file.h"

namespace motes::host {
namespace {

// The holder's description is short; a longer lock file is not ours.
constexpr std::size_t kHolderBytes = 4096;
// A holder that removes the lock file just as we open it makes us retry.
constexpr int kAcquireAttempts = 16;

std::string ReadHolder(int fd) {
  char text[kHolderBytes];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string holder(text, static_cast<std::size_t>(n));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  return holder;
}

}  // namespace

OutputFolderLock::~OutputFolderLock() { Release(); }

bool OutputFolderLock::Acquire(const std::string& folder, const std::string& holder, std::string* error) {
  Release();
  const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + kFileName;
  for (int attempt = 0; attempt < kAcquireAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      *error = "cannot create the lock file " + path + ": " + ErrnoText::Of(errno);
      return false;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      *error = "the lock file " + path + " is not a regular file";
      ::close(fd);
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      if (why == EWOULDBLOCK) {
        const std::string other = ReadHolder(fd);
        *error = "another run is writing into this folder (" + (other.empty() ? std::string("motes") : other) +
                 "); wait for it to end or choose another folder";
      } else {
        *error = "cannot lock " + path + ": " + ErrnoText::Of(why);
      }
      ::close(fd);
      return false;
    }
    // The lock is ours only if the name still refers to the file we
    // locked: a holder that ended may have removed it in between.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      ::close(fd);
      continue;
    }
    const std::string text = holder + "\n";
    // Without the description the lock still holds; a second run then
    // names no command.
    const bool described =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    (void)described;
    descriptor_ = fd;
    folder_ = folder;
    path_ = path;
    guard_ = InterruptGuard::Guard(path_);
    return true;
  }
  *error = "cannot lock " + path + ": it keeps being replaced";
  return false;
}

void OutputFolderLock::Release() {
  if (descriptor_ < 0) return;
  // Removed while still locked: a run that opened it meanwhile finds the
  // name gone (or a new file) after locking, and tries again.
  ::unlink(path_.c_str());
  InterruptGuard::Release(guard_);
  guard_ = -1;
  ::close(descriptor_);
  descriptor_ = -1;
  folder_.clear();
  path_.clear();
}

int OutputFolderLock::RemoveStaleTemporaries() {
  if (descriptor_ < 0) return 0;
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  const std::string prefix = folder_ + (folder_.back() == '/' ? "" : "/");
  while (const dirent* entry = ::readdir(dir)) {
    pid_t writer = 0;
    if (!OutputFile::IsTemporaryName(entry->d_name, &writer)) continue;
    // A writer still running (a resave into this folder, say) keeps its
    // file; only ended processes leave stale ones.
    if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    const std::string path = prefix + entry->d_name;
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace motes::host
