/*
 * Maps frames to checkpoint files in one directory. For a restore, Latest lists the directory and
 * tries candidates from the newest back until one reads whole; for saving, Due tells whether a
 * frame needs a file and Write makes it. Nothing found on disk is remembered between calls, so
 * files added or removed meanwhile are taken into account.
 */
#include "host/render/checkpoint_folder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "host/io/errno_text.h"

namespace motes::host {

// A spacing below 1 is raised to 1, which keeps the remainder in OnSpacing from dividing by zero.
CheckpointFolder::CheckpointFolder(std::string folder, CheckpointIdentity identity, int32_t origin, int32_t every)
    : folder_(std::move(folder)), identity_(identity), origin_(origin), every_(std::max(every, 1)) {}

bool CheckpointFolder::Prepare(std::string* error) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  std::error_code isFolder;
  // Success depends on the folder being there afterwards, not on having created it, so an existing
  // one is fine.
  if (fs::is_directory(folder_, isFolder)) return true;
  if (!ec) ec = isFolder;
  *error = folder_ + ": cannot create the checkpoint folder" +
           (ec ? " (" + ErrnoText::Of(ec.value()) + ")" : std::string(" (a file has its name)"));
  return false;
}

std::string CheckpointFolder::PathOf(int32_t frame) const {
  return (std::filesystem::path(folder_) / CheckpointFile::Name(frame)).string();
}

bool CheckpointFolder::Latest(int32_t frame, Checkpoint* checkpoint, std::vector<std::string>* refusals) const {
  std::vector<int32_t> frames;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    int32_t at = 0;
    if (CheckpointFile::Match(it->path().filename().string(), &at) && at <= frame) frames.push_back(at);
  }
  // Newest first: the first file that restores leaves the fewest frames to replay.
  std::sort(frames.begin(), frames.end(), std::greater<>());
  for (int32_t at : frames) {
    std::string why;
    const std::string path = PathOf(at);
    const CheckpointFile::Verdict verdict = CheckpointFile::Read(path, identity_, checkpoint, &why);
    if (verdict == CheckpointFile::Verdict::kRestorable) {
      // A renamed file can be whole and of this scene yet stand at another frame, so the stored
      // frame must agree with the name.
      if (checkpoint->frame == at) return true;
      why = "holds frame " + std::to_string(checkpoint->frame) + ", not the frame its name says";
    }
    // A file that vanished between the listing and the read is passed over without a warning.
    if (verdict != CheckpointFile::Verdict::kMissing) {
      refusals->push_back("warning: checkpoint " + path + " " + why + "; not used");
    }
  }
  return false;
}

bool CheckpointFolder::OnSpacing(int32_t frame) const {
  const int64_t offset = int64_t{frame} - origin_;
  // With origin 10 and spacing 50, frames 10, 60 and 110 qualify. The sign test is needed because
  // frame -40 also has remainder 0.
  return offset >= 0 && offset % every_ == 0;
}

bool CheckpointFolder::Due(int32_t frame) const {
  return OnSpacing(frame) && !CheckpointFile::Matches(PathOf(frame), identity_);
}

bool CheckpointFolder::Write(const Checkpoint& checkpoint, std::string* error) const {
  const std::string path = PathOf(checkpoint.frame);
  std::string why;
  if (CheckpointFile::Write(path, checkpoint, identity_, &why)) return true;
  *error = path + ": cannot write the checkpoint: " + why;
  return false;
}

}  // namespace motes::host
