// Which runs write into an output folder, and what each one writes. A run
// claims the frames it writes (first..last) and, when it writes them, the
// folder's summary files (the contact sheet and the preview); claims that
// share a frame, or both the summary, are refused with a message naming the
// run that holds the other (its process id and command). So the chunks of
// one sequence render into one folder at once, each over its own frames,
// and two renders of the same frames never mix their files. Acquire without
// a claim takes the whole folder.
//
// Each run keeps a file of its own in the folder (kRunPrefix...) that
// holds its claim and its description, with an exclusive flock on it for
// as long as it writes; runs register and leave one at a time under an
// flock of kFileName. The kernel drops both locks when a run ends in any
// way, so a killed run never blocks the next one: the next one to register
// finds its file unlocked and removes it, and removes the temporaries the
// killed run left of the frames it now claims.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace motes::host {

class OutputFolderLock {
 public:
  static constexpr const char kFileName[] = ".motes.lock";
  static constexpr const char kRunPrefix[] = ".motes-run.";

  // Frames first..last (none when first > last), and the summary files.
  struct Claim {
    int32_t first = 0;
    int32_t last = -1;
    bool summary = false;
    // Every frame and the summary: the whole folder.
    static Claim Everything();
    bool Overlaps(const Claim& other) const;
  };

  // A run registered in a folder and still running.
  struct Run {
    Claim claim;
    std::string holder;
  };
  // The runs writing into `folder` now, as a reader sees them (nothing is
  // changed; an ended run's file is passed over).
  static std::vector<Run> Running(const std::string& folder);

  // What runs between the checks and this run's registration, while no other
  // run can register: given the other runs' descriptions, false with a
  // reason refuses the claim.
  using WhileAlone = std::function<bool(const std::vector<std::string>& others, std::string* error)>;

  OutputFolderLock() = default;
  // Releases the claim.
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes the whole folder of an existing folder, without waiting for other
  // runs. `holder` describes this run for the message of a run that finds
  // its claim taken. False with a reason; when another run holds what this
  // one claims, the reason names it.
  bool Acquire(const std::string& folder, const std::string& holder, std::string* error);
  // Claims part of the folder; `whileAlone`, when given, runs before the
  // claim is registered.
  bool Acquire(const std::string& folder, const Claim& claim, const std::string& holder, std::string* error,
               const WhileAlone& whileAlone = nullptr);
  // Gives the claim up; the last run out removes the registration file.
  void Release();
  bool Held() const { return descriptor_ >= 0; }

  // Removes the temporary files (OutputFile's names) that killed runs left:
  // of frames (the names `isFrame` accepts) and of `summaryNames` that no
  // other live run claims, and of other files, those whose writing process
  // has ended. Only while a claim is held. The number removed.
  int RemoveStaleTemporaries(const std::function<bool(const std::string& name, int32_t* frame)>& isFrame = nullptr,
                             const std::vector<std::string>& summaryNames = {});

 private:
  // The registration lock, taken; -1 with a reason.
  int Register(std::string* error) const;

  int descriptor_ = -1;  // this run's own file, locked
  int guard_ = -1;
  Claim claim_;
  std::string folder_;
  std::string path_;  // of this run's own file
};

}  // namespace motes::host
