#include "host/serve/disk_sync.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/io/input_file.h"
#include "host/io/output_file.h"
#include "host/scene/pugi_dom.h"

namespace motes::host {

bool DiskSync::DiskStamp::operator==(const DiskStamp& o) const {
  return present == o.present && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

bool DiskSync::ReadDisk(std::string* bytes, std::string* error) const {
  InputFile file;
  std::string why;
  if (!file.Open(state_.path, &why) || !file.ReadAll(bytes, XmlDocument::kMaxFileBytes, &why)) {
    *error = state_.path + ": " + why;
    return false;
  }
  return true;
}

DiskSync::DiskStamp DiskSync::Stamp() const {
  DiskStamp stamp;
  struct stat st {};
  if (::stat(state_.path.c_str(), &st) != 0) return stamp;
  stamp.present = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

bool DiskSync::Open(std::string* error) {
  diskStamp_ = Stamp();
  std::string bytes;
  if (!ReadDisk(&bytes, error)) return false;
  std::unique_ptr<LoadedScene> loaded;
  std::string why;
  state_.diskBytes = bytes;
  if (!state_.Build(bytes, &loaded, &why)) {
    // The page shows the problem and the file's text to mend; the scene
    // is an empty one until then (Save replaces the file only when asked
    // to by name).
    if (!state_.Build("<scene/>", &loaded, error)) return false;
    diskLoads_ = false;
    state_.diskProblem = why + " (the file does not load; mend it in the page's text view or in an editor)";
  }
  const std::string text = loaded->Objects().Save();
  state_.Install(std::move(loaded), text);
  state_.savedText = state_.text;
  return true;
}

bool DiskSync::DiskChanged(std::string* bytes) {
  const DiskStamp now = Stamp();
  if (now == diskStamp_) return false;
  std::string why;
  if (!now.present || !ReadDisk(bytes, &why)) {
    bytes->clear();
    // Gone or unreadable (an editor between writing and renaming): the
    // scene stays; Save writes the file again.
    const std::string problem = now.present ? why : state_.path + ": the file is gone; Save writes it again";
    diskStamp_ = now;
    if (problem != state_.diskProblem) {
      state_.diskProblem = problem;
      ++state_.version;
    }
    return false;
  }
  diskStamp_ = now;
  if (*bytes == state_.diskBytes) {
    bytes->clear();
    if (!state_.diskProblem.empty() && diskLoads_) {
      state_.diskProblem.clear();
      state_.diskOffered = false;
      offerBytes_.clear();
      ++state_.version;
    }
    return false;
  }
  return true;
}

bool DiskSync::ReloadFrom(std::string bytes) {
  std::unique_ptr<LoadedScene> loaded;
  std::string why;
  if (!state_.Build(bytes, &loaded, &why)) {
    state_.diskBytes = std::move(bytes);
    diskLoads_ = false;
    state_.diskProblem = why + " (the scene shown is the one before)";
    ++state_.version;
    return false;
  }
  std::string text = loaded->Objects().Save();
  if (state_.Dirty() && text != state_.text) {
    // Both are someone's work: the page chooses (Keep).
    offerBytes_ = std::move(bytes);
    state_.diskOffered = true;
    state_.diskProblem =
        "the file changed on the disk while the page holds unsaved edits: keep the page's edits (the next save "
        "writes over the file) or load the file (the edits stay one undo away)";
    ++state_.version;
    return false;
  }
  state_.diskBytes = std::move(bytes);
  Install(std::move(loaded), std::move(text));
  return true;
}

void DiskSync::Install(std::unique_ptr<LoadedScene> loaded, std::string text) {
  diskLoads_ = true;
  const std::string before = state_.text;
  state_.Install(std::move(loaded), std::move(text));
  state_.diskProblem.clear();
  state_.diskOffered = false;
  offerBytes_.clear();
  state_.savedText = state_.text;
  // Edits not saved before the file changed are one undo away.
  if (before != state_.text) state_.history.Record(before, state_.text, "");
}

bool DiskSync::Keep(bool keepDisk, ApiError* error) {
  if (!state_.diskOffered) {
    *error = {400, "no change of the file is waiting for a choice"};
    return false;
  }
  std::unique_ptr<LoadedScene> loaded;
  std::string why;
  if (!state_.Build(offerBytes_, &loaded, &why)) {
    *error = {500, why};
    return false;
  }
  std::string text = loaded->Objects().Save();
  if (keepDisk) {
    state_.diskBytes = offerBytes_;
    Install(std::move(loaded), std::move(text));
    return true;
  }
  // The page's scene stays, edited against what the file holds now.
  state_.diskBytes = std::move(offerBytes_);
  offerBytes_.clear();
  state_.savedText = std::move(text);
  state_.diskOffered = false;
  state_.diskProblem.clear();
  diskLoads_ = true;
  ++state_.version;
  return true;
}

bool DiskSync::CheckDisk() {
  const int64_t version = state_.version;
  std::string bytes;
  if (DiskChanged(&bytes)) ReloadFrom(std::move(bytes));
  return state_.version != version;
}

void DiskSync::SweepTemporaries() const {
  // What a save killed part way left: temporaries of this file's name
  // whose writer is gone. Those of a live writer (another server on the
  // same file, a resave running) are theirs.
  const std::filesystem::path file(state_.path);
  const std::string prefix = "." + file.filename().string().substr(0, 96) + ".";
  std::error_code ec;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    pid_t writer = 0;
    if (name.rfind(prefix, 0) != 0 || !OutputFile::IsTemporaryName(name, &writer) || writer == ::getpid()) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

bool DiskSync::Conflict(bool changed, std::string bytes, ApiError* error) {
  if (changed && ReloadFrom(std::move(bytes))) {
    *error = {409, "the file changed on the disk and was loaded again"};
  } else if (state_.diskOffered) {
    *error = {409, state_.diskProblem};
  } else {
    *error = {409, "the file changed on the disk and is left as it is" +
                       (state_.diskProblem.empty() ? std::string() : ": " + state_.diskProblem)};
  }
  return false;
}

bool DiskSync::Save(bool replaceUnloadable, ApiError* error, bool* unloadable) {
  if (unloadable != nullptr) *unloadable = false;
  std::string bytes;
  if (DiskChanged(&bytes)) return Conflict(true, std::move(bytes), error);
  if (state_.diskOffered) {
    *error = {409, state_.diskProblem};
    return false;
  }
  if (!diskLoads_ && diskStamp_.present && !replaceUnloadable) {
    // A half-typed edit in a text editor is the user's work too: replaced
    // only when the page asks for it by name.
    if (unloadable != nullptr) *unloadable = true;
    *error = {409, "the file on the disk does not load (" + state_.diskProblem +
                       "); saving would replace it with the scene shown"};
    return false;
  }
  // The bytes Save may replace: what was last read or written (with
  // replaceUnloadable, the unloadable file the page was told of).
  const std::string expected = state_.diskBytes;
  const bool expectedPresent = diskStamp_.present;
  const auto unchanged = [&](const std::string& replaced) {
    if (!expectedPresent) return false;
    InputFile file;
    std::string seen, why;
    return file.Open(replaced, &why) && file.ReadAll(&seen, XmlDocument::kMaxFileBytes, &why) && seen == expected;
  };
  SweepTemporaries();
  OutputFile file;
  file.SetDurable(true);
  std::string why;
  bool refused = false;
  if (!file.Open(state_.path, &why) || !file.Write(state_.text, &why) ||
      !file.CommitExchange(unchanged, &refused, &why)) {
    if (refused) {
      const bool changed = DiskChanged(&bytes);
      return Conflict(changed, std::move(bytes), error);
    }
    *error = {500, state_.path + ": " + why};
    return false;
  }
  state_.diskBytes = state_.text;
  // A write landing right after the swap must not pass for ours: the next
  // look reads the file again (and finds its own bytes, or the change).
  diskStamp_ = DiskStamp{};
  diskStamp_.present = true;
  diskLoads_ = true;
  state_.diskProblem.clear();
  state_.savedText = state_.text;
  ++state_.version;
  return true;
}

}  // namespace motes::host
