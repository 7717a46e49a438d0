// Every file the host writes (frames, contact sheets, previews, resaved
// scenes, example images) is written through an OutputFile, so that one
// set of rules holds for all of them:
//  - the bytes go to a temporary file of a unique name in the target's own
//    folder, created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so two
//    writers never share one and a link planted at the name is never
//    followed;
//  - Commit renames the whole file over the target in one step, so the
//    target name holds either the old file or the whole new one;
//  - the target is replaced only when it is absent or a regular file; a
//    symbolic link is followed only to a regular file (the notice says so),
//    and a folder, device, FIFO or socket is left alone with a message;
//  - "-" means standard output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>

namespace motes::host {

class OutputFile {
 public:
  // The name that writes to standard output.
  static constexpr const char kStandardOutput[] = "-";
  // Ends every temporary name, which the stale-file sweep looks for.
  static constexpr const char kTemporarySuffix[] = ".motes-tmp";

  OutputFile() = default;
  // Removes the temporary unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks what `path` names and creates the temporary beside the file
  // that will be replaced. "-" writes to `standardOutput` instead. False
  // with a reason (without the path itself).
  bool Open(const std::string& path, std::string* error, std::FILE* standardOutput = stdout);
  // Flushed to the disk before the rename, for documents a user keeps
  // (a crash right after the rename then cannot leave an empty file).
  void SetDurable(bool durable) { durable_ = durable; }

  bool Write(const void* data, std::size_t size, std::string* error);
  bool Write(const std::string& text, std::string* error) { return Write(text.data(), text.size(), error); }
  // The stream the bytes go to, for libraries that write through stdio;
  // after writing through it, Commit reports any error the stream met.
  std::FILE* Stream() const { return stream_; }

  // Flushes, closes and renames the temporary over the target. False with
  // a reason (the system's text: "no space left on device"); the
  // temporary is removed and the target left as it was.
  bool Commit(std::string* error);
  // Commit for a target that someone else may write at the same moment (a
  // document open in an editor): the new file and the target swap places
  // in one step (renameat2's RENAME_EXCHANGE), and `keep` is shown the path
  // the replaced file now has. When it answers false the two swap back and
  // the target holds what it held. An absent target is created only while
  // it is still absent. Either way the file that lost is removed. False with
  // a reason, `refused` telling whether `keep` refused; on a file system
  // that cannot swap, `keep` is shown the target just before a plain rename.
  bool CommitExchange(const std::function<bool(const std::string& replaced)>& keep, bool* refused, std::string* error);
  // Removes the temporary; the target is left as it was.
  void Abandon();

  // Non-empty when the target is a symbolic link whose target is written.
  const std::string& Notice() const { return notice_; }
  // The file that is replaced: the path, or a link's resolved target.
  const std::string& Target() const { return target_; }
  const std::string& TemporaryPath() const { return temporary_; }

  // The temporary name for a file named `targetName`, made unique by
  // `unique` and marked with the writer's process id.
  static std::string TemporaryName(const std::string& targetName, pid_t writer, unsigned long long unique);
  // Whether a file name is one of our temporary names; its writer's
  // process id in `writer`.
  static bool IsTemporaryName(const std::string& name, pid_t* writer);

 private:
  // Commit, swapping when `keep` is given.
  bool Finish(const std::function<bool(const std::string& replaced)>* keep, bool* refused, std::string* error);
  // Puts the temporary in the target's place (the rename of Commit, or the
  // checked swap of CommitExchange).
  bool Replace(const std::function<bool(const std::string& replaced)>* keep, bool* refused, std::string* error);
  // What the target is now: empty when it may be replaced, else why not.
  std::string CheckTarget(const std::string& path, bool followLink);

  std::FILE* stream_ = nullptr;
  bool toStandardOutput_ = false;
  bool durable_ = false;
  int guard_ = -1;
  std::string target_;
  std::string temporary_;
  std::string notice_;
};

}  // namespace motes::host
