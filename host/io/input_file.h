// Every file the host reads (scene documents, PNG images) is opened here:
// only a regular file is accepted, and opening never blocks, so a FIFO, a
// terminal or a device named as an input is refused at once with a clear
// message instead of hanging the render. The open file also tells its
// identity (device and inode), which the decoded-image cache is keyed on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace motes::host {

class InputFile {
 public:
  // The name that stands for standard input on a command line, and what
  // messages call it.
  static constexpr const char kStandardInput[] = "-";
  static constexpr const char kStandardInputName[] = "<stdin>";

  // Device and inode: every spelling of a path and every hard link to one
  // file give the same identity.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
    friend auto operator<=>(const Identity&, const Identity&) = default;
  };

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens a regular file for reading. False with the reason (without the
  // file name): the system's text for a failed open ("no such file or
  // directory", "permission denied"), or what the name refers to instead
  // of a regular file ("is a folder, not a file").
  bool Open(const std::string& path, std::string* error);
  // The process's standard input, whatever it is (a pipe, a file, a
  // terminal): its reads wait for the writer, as a user who names it
  // expects.
  bool OpenStandardInput(std::string* error);
  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }
  const Identity& Id() const { return identity_; }
  // Bytes, as the file was when it was opened.
  int64_t Size() const { return size_; }
  // The whole file; false with a reason when it is longer than maxBytes or
  // a read fails.
  bool ReadAll(std::string* bytes, int64_t maxBytes, std::string* error);
  // A stdio stream over the file, owned by this object (null after a
  // failure, errno set).
  std::FILE* Stream();
  void Close();

  // What a file type is called in messages ("a folder", "a FIFO (named
  // pipe)", "a character device").
  static const char* KindName(mode_t mode);

 private:
  int descriptor_ = -1;
  std::FILE* stream_ = nullptr;
  Identity identity_;
  int64_t size_ = 0;
};

}  // namespace motes::host
