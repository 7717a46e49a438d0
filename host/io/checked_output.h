// Standard output as a stdio stream that keeps why its first write failed.
// stdio keeps only an error flag: a write that fails inside a buffer flush
// sets it and returns, errno is overwritten by whatever runs next, and a
// check at the end can only guess ("Input/output error" for a full disk).
// This stream hands its buffer to the descriptor itself and keeps the
// errno of the first write that failed, so the message names the system's
// own cause ("no space left on device", "file too large", "broken pipe").
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <sys/types.h>

namespace motes::host {

class CheckedOutput {
 public:
  // Over `stream`'s descriptor, flushed first, buffered as it was (by lines
  // on a terminal, fully otherwise). Stream() is `stream` itself when it has
  // no descriptor (a stream in memory) or no wrapper can be made; then only
  // the error flag is known.
  explicit CheckedOutput(std::FILE* stream);
  // Flushes and closes the wrapper; the descriptor and `stream` stay open.
  ~CheckedOutput();
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  std::FILE* Stream() const { return stream_; }
  // Flushes what is buffered: 0 when every byte written reached the
  // descriptor, else the errno of the first failure (EIO when the stream
  // failed and the cause is not known).
  int Finish();
  // Whether a writer has already reported the failure itself (Cause).
  bool Reported() const;

  // For a writer that saw a write to `stream` fail and says so: the cause
  // of the stream's first failure when `stream` is a CheckedOutput's (the
  // failure is then marked as reported, so that it is told once), else
  // `seen` (errno just after the failed call), or EIO when that is 0.
  static int Cause(std::FILE* stream, int seen);

 private:
  struct Sink;
  static ssize_t WriteTo(void* sink, const char* data, std::size_t size);
  static int CloseSink(void* sink);

  std::FILE* stream_;
  std::unique_ptr<Sink> sink_;
};

}  // namespace motes::host
