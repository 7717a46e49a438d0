/*
 * Lets several processes share one output folder by giving each its own flock'd file that states
 * which frames and summary files it writes. Every change goes through Register, which hands back a
 * locked descriptor of the common registration file; closing that descriptor lets the next run in.
 * Acquire reads the other runs' files with LiveRuns, refuses a conflicting claim, and otherwise
 * creates and locks its own file before letting the registration go. Release goes the same way in
 * reverse, and RemoveStaleTemporaries uses the same list of live runs to decide which leftovers
 * have no writer. Whether a run is alive is read from its lock, not from its file's existence.
 */
#include "host/io/output_folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "host/io/errno_text.h"
#include "host/io/interrupt_guard.h"
#include "host/io/output_file.h"

namespace motes::host {
namespace {

// A run's file is short; a longer one is not ours.
constexpr std::size_t kRunFileBytes = 4096;
// A run that removes the registration file just as we open it makes us
// retry.
constexpr int kAcquireAttempts = 16;
// Registering takes a few file operations; waiting longer than this for
// another run's means something is wrong with the folder.
constexpr std::chrono::seconds kRegistrationWait{30};
constexpr std::chrono::milliseconds kRegistrationPoll{5};

// "out" becomes "out/" and "out/" stays as it is; testing for empty first keeps back() from being
// called on an empty string.
std::string Slash(const std::string& folder) { return folder + (folder.empty() || folder.back() != '/' ? "/" : ""); }

// Reads from offset 0 without moving the descriptor's position, at most 4095 bytes. A failed read
// and an empty file both give an empty string, which ParseRun turns down.
std::string ReadText(int fd) {
  char text[kRunFileBytes];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  return std::string(text, static_cast<std::size_t>(n));
}

std::string Frames(int32_t first, int32_t last) {
  return first == last ? "frame " + std::to_string(first)
                       : "frames " + std::to_string(first) + "-" + std::to_string(last);
}

// "claim FIRST LAST SUMMARY\nDESCRIPTION\n"; false when it is not that.
bool ParseRun(const std::string& text, OutputFolderLock::Claim* claim, std::string* holder) {
  long long first = 0, last = 0;
  int summary = 0, used = 0;
  // The numbers are read as long long so that a value outside int32_t is turned down here instead
  // of being cut to a wrong frame below. %n does not count towards the result of 3; it stores
  // where the description starts, so "claim 1 50 1\n" gives used = 13.
  if (std::sscanf(text.c_str(), "claim %lld %lld %d\n%n", &first, &last, &summary, &used) != 3 || used <= 0 ||
      first < INT32_MIN || first > INT32_MAX || last < INT32_MIN || last > INT32_MAX) {
    return false;
  }
  claim->first = static_cast<int32_t>(first);
  claim->last = static_cast<int32_t>(last);
  claim->summary = summary != 0;
  *holder = text.substr(static_cast<std::size_t>(used));
  while (!holder->empty() && (holder->back() == '\n' || holder->back() == '\0')) holder->pop_back();
  return true;
}

using OtherRun = OutputFolderLock::Run;

// The runs registered in the folder; with `tidy` (only under the
// registration lock) the files of ended runs are removed.
std::vector<OtherRun> LiveRuns(const std::string& folder, const std::string& own, bool tidy = true) {
  std::vector<OtherRun> runs;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return runs;
  const std::string prefix = Slash(folder);
  const std::size_t marker = std::strlen(OutputFolderLock::kRunPrefix);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, OutputFolderLock::kRunPrefix, marker) != 0) continue;
    const std::string path = prefix + entry->d_name;
    // An flock belongs to the open file, not to the process, so probing our own file through a
    // second open would find it locked and list this run as its own rival.
    if (path == own) continue;
    // O_NONBLOCK keeps a FIFO planted under this name from hanging the open, and O_NOFOLLOW
    // refuses a link; what else is not a regular file is dropped after the fstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    // The probe asks for a shared lock, which the owner's exclusive one refuses but another
    // prober's shared one does not, so two readers never take each other for a live run. Closing
    // the descriptor gives the probe's lock back.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      // Nobody holds it: its run ended without leaving.
      if (tidy) ::unlink(path.c_str());
    } else if (errno == EWOULDBLOCK) {
      OtherRun run;
      if (ParseRun(ReadText(fd), &run.claim, &run.holder)) runs.push_back(run);
    }
    ::close(fd);
  }
  ::closedir(dir);
  return runs;
}

unsigned long long Unique() {
  unsigned long long n = 0;
  // GRND_NONBLOCK may fail early in boot, before the random pool is ready; the clock then stands
  // in. The name also carries the process id and is created with O_EXCL, so a repeated number
  // fails instead of sharing a file.
  if (::getrandom(&n, sizeof n, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof n)) {
    n = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return n;
}

// What a refusal says about the other run.
std::string Refusal(const OutputFolderLock::Claim& mine, bool mineWhole, const OtherRun& other, bool otherWhole) {
  const std::string who = other.holder.empty() ? std::string("motes") : other.holder;
  if (mineWhole || otherWhole) {
    return "another run is writing into this folder (" + who + "); wait for it to end or choose another folder";
  }
  if (mine.first <= mine.last && other.claim.first <= other.claim.last && mine.first <= other.claim.last &&
      other.claim.first <= mine.last) {
    return "another run is writing " + Frames(other.claim.first, other.claim.last) + " into this folder (" + who +
           "), which overlap " + Frames(mine.first, mine.last) +
           "; render other frames, wait for it to end or choose another folder";
  }
  // Reached when the frame ranges do not meet, so the summary files are what both claims share.
  return "another run writes this folder's contact sheet and preview (" + who +
         "); chunks of one sequence in one folder leave them out (--no-sheet --no-preview), or choose another "
         "folder";
}

// A claim of the full frame range without the summary is not whole, and is judged by Overlaps like
// any partial claim.
bool IsWhole(const OutputFolderLock::Claim& c) {
  const OutputFolderLock::Claim all = OutputFolderLock::Claim::Everything();
  return c.first == all.first && c.last == all.last && c.summary;
}

}  // namespace

// Takes no registration lock, so the list is only a snapshot. Tidying must stay off here: a run
// that is just registering has its file created but not yet locked for a moment, and it would be
// deleted as a dead run's.
std::vector<OutputFolderLock::Run> OutputFolderLock::Running(const std::string& folder) {
  return LiveRuns(folder, "", false);
}

OutputFolderLock::Claim OutputFolderLock::Claim::Everything() { return Claim{INT32_MIN, INT32_MAX, true}; }

bool OutputFolderLock::Claim::Overlaps(const Claim& other) const {
  // Ranges include both ends: 1-50 and 50-90 share frame 50, while 1-50 and 51-90 do not meet. The
  // first two tests keep an empty range, such as the default 0..-1, from overlapping anything.
  const bool frames = first <= last && other.first <= other.last && first <= other.last && other.first <= last;
  return frames || (summary && other.summary);
}

OutputFolderLock::~OutputFolderLock() { Release(); }

// The caller owns the returned descriptor and must close it, which is what drops the lock. Calling
// this again while still holding one would wait on our own lock until the deadline.
int OutputFolderLock::Register(std::string* error) const {
  const std::string path = Slash(folder_) + kFileName;
  for (int attempt = 0; attempt < kAcquireAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      *error = "cannot create the lock file " + path + ": " + ErrnoText::Of(errno);
      return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      *error = "the lock file " + path + " is not a regular file";
      ::close(fd);
      return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRegistrationWait;
    // Polling with LOCK_NB instead of blocking in flock is what makes the deadline possible.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      if ((why != EWOULDBLOCK && why != EINTR) || std::chrono::steady_clock::now() > deadline) {
        *error = why == EWOULDBLOCK ? "another run has held " + path + " for " +
                                          std::to_string(kRegistrationWait.count()) + " s; it may be hung"
                                    : "cannot lock " + path + ": " + ErrnoText::Of(why);
        ::close(fd);
        return -1;
      }
      std::this_thread::sleep_for(kRegistrationPoll);
    }
    // The lock is ours only if the name still refers to the file we
    // locked: the last run out may have removed it in between.
    struct stat named {};
    // Without this check, a run could lock a file already unlinked while another creates and locks
    // a new one of the same name, and both would believe they register alone.
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      ::close(fd);
      continue;
    }
    return fd;
  }
  *error = "cannot lock " + path + ": it keeps being replaced";
  return -1;
}

bool OutputFolderLock::Acquire(const std::string& folder, const std::string& holder, std::string* error) {
  return Acquire(folder, Claim::Everything(), holder, error);
}

bool OutputFolderLock::Acquire(const std::string& folder, const Claim& claim, const std::string& holder,
                               std::string* error, const WhileAlone& whileAlone) {
  // An earlier claim is given up first, even if the new one is then refused. Release also closes
  // its registration lock before Register below asks for it.
  Release();
  folder_ = folder;
  const int registration = Register(error);
  if (registration < 0) {
    folder_.clear();
    return false;
  }
  const bool whole = IsWhole(claim);
  bool ok = true;
  std::vector<std::string> others;
  for (const OtherRun& other : LiveRuns(folder_, "")) {
    others.push_back(other.holder);
    // The whole-folder tests are not covered by Overlaps: a whole claim also refuses a run that
    // claims neither frames nor the summary. The first conflict found supplies the message.
    if (ok && (whole || IsWhole(other.claim) || claim.Overlaps(other.claim))) {
      *error = Refusal(claim, whole, other, IsWhole(other.claim));
      ok = false;
    }
  }
  // Runs with the registration lock held, so it should be brief: other runs wait for that lock at
  // most kRegistrationWait before they give up.
  if (ok && whileAlone) ok = whileAlone(others, error);
  int fd = -1;
  std::string path;
  if (ok) {
    path = Slash(folder_) + kRunPrefix + std::to_string(::getpid()) + "." + std::to_string(Unique());
    guard_ = InterruptGuard::Reserve(path);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    // Kept at once, since the next call may change errno before the message is built.
    const int why = errno;
    InterruptGuard::Created(guard_);
    // Our file must be locked before the registration lock is dropped; a run registering in
    // between would find it unlocked and remove it as an ended run's.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *error = "cannot register in " + folder_ + ": " + ErrnoText::Of(fd < 0 ? why : errno);
      if (fd >= 0) {
        ::unlink(path.c_str());
        ::close(fd);
        fd = -1;
      }
      InterruptGuard::Release(guard_);
      guard_ = -1;
      ok = false;
    } else {
      const std::string text = "claim " + std::to_string(claim.first) + " " + std::to_string(claim.last) + " " +
                               (claim.summary ? "1" : "0") + "\n" + holder + "\n";
      // Without the description the claim still holds; a refused run
      // then names no command.
      const bool described = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
      (void)described;
    }
  }
  ::close(registration);
  if (!ok) {
    folder_.clear();
    return false;
  }
  descriptor_ = fd;
  path_ = path;
  claim_ = claim;
  return true;
}

void OutputFolderLock::Release() {
  if (descriptor_ < 0) return;
  std::string why;
  // If the registration lock cannot be had, the claim is still given up below; only the
  // registration file then stays behind.
  const int registration = Register(&why);
  ::unlink(path_.c_str());
  InterruptGuard::Release(guard_);
  guard_ = -1;
  ::close(descriptor_);
  descriptor_ = -1;
  if (registration >= 0) {
    // The last one out takes the registration file along; a run that opened
    // it meanwhile finds the name gone after locking, and tries again.
    if (LiveRuns(folder_, "").empty()) ::unlink((Slash(folder_) + kFileName).c_str());
    ::close(registration);
  }
  folder_.clear();
  path_.clear();
}

int OutputFolderLock::RemoveStaleTemporaries(const std::function<bool(const std::string&, int32_t*)>& isFrame,
                                             const std::vector<std::string>& summaryNames) {
  if (descriptor_ < 0) return 0;
  // Under the registration lock, so that no run claims anything meanwhile:
  // what no live run claims, no live run is writing.
  std::string why;
  const int registration = Register(&why);
  if (registration < 0) return 0;
  // This run is left out of the list, so its own claim protects nothing: call this before it opens
  // any temporary for a frame or summary file, or that one counts as stale too.
  const std::vector<OtherRun> others = LiveRuns(folder_, path_);
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) {
    ::close(registration);
    return 0;
  }
  int removed = 0;
  const std::string prefix = Slash(folder_);
  while (const dirent* entry = ::readdir(dir)) {
    pid_t writer = 0;
    const std::string name = entry->d_name;
    if (!OutputFile::IsTemporaryName(name, &writer)) continue;
    // ".<target>.<pid>-<unique>.motes-tmp"
    const std::string stem = name.substr(0, name.size() - std::strlen(OutputFile::kTemporarySuffix));
    // For ".a.png.42-7.motes-tmp" the stem is ".a.png.42-7", its last dot is at 6, and the five
    // characters from 1 give "a.png".
    const std::string target = stem.substr(1, stem.rfind('.') - 1);
    int32_t frame = 0;
    bool stale = false;
    if (isFrame && isFrame(target, &frame)) {
      // Whichever machine the writer ran on: a frame is written only under
      // a claim.
      stale = std::none_of(others.begin(), others.end(),
                           [frame](const OtherRun& o) { return frame >= o.claim.first && frame <= o.claim.last; });
    } else if (std::find(summaryNames.begin(), summaryNames.end(), target) != summaryNames.end()) {
      stale = std::none_of(others.begin(), others.end(), [](const OtherRun& o) { return o.claim.summary; });
    } else {
      // A writer still running (a resave into this folder, say) keeps its
      // file; only ended processes leave stale ones.
      stale = writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH;
    }
    if (!stale) continue;
    const std::string path = prefix + name;
    struct stat file {};
    // lstat looks at the entry itself, so a link or folder with a matching name is left in place.
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  ::close(registration);
  return removed;
}

}  // namespace motes::host
