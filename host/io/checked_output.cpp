#include "host/io/checked_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace motes::host {

struct CheckedOutput::Sink {
  int descriptor = -1;
  std::atomic<int> failure{0};
  std::atomic<bool> reported{false};
};

namespace {

// The wrapped streams, for Cause: writers are handed the FILE* alone.
std::mutex registryLock;
std::vector<std::pair<std::FILE*, CheckedOutput*>>& Registry() {
  static std::vector<std::pair<std::FILE*, CheckedOutput*>> streams;
  return streams;
}

}  // namespace

CheckedOutput::CheckedOutput(std::FILE* stream) : stream_(stream) {
  const int descriptor = stream == nullptr ? -1 : ::fileno(stream);
  if (descriptor < 0) return;
  std::fflush(stream);
  auto sink = std::make_unique<Sink>();
  sink->descriptor = descriptor;
  cookie_io_functions_t functions{};
  functions.write = &CheckedOutput::WriteTo;
  functions.close = &CheckedOutput::CloseSink;
  std::FILE* wrapped = ::fopencookie(sink.get(), "w", functions);
  if (wrapped == nullptr) return;
  // A terminal sees each line as it is written, as stdio's own stdout does.
  if (::isatty(descriptor) != 0) std::setvbuf(wrapped, nullptr, _IOLBF, BUFSIZ);
  stream_ = wrapped;
  sink_ = std::move(sink);
  std::lock_guard<std::mutex> lock(registryLock);
  Registry().emplace_back(stream_, this);
}

CheckedOutput::~CheckedOutput() {
  if (sink_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    auto& streams = Registry();
    streams.erase(std::remove(streams.begin(), streams.end(), std::make_pair(stream_, this)), streams.end());
  }
  std::fclose(stream_);
}

ssize_t CheckedOutput::WriteTo(void* cookie, const char* data, std::size_t size) {
  auto* sink = static_cast<Sink*>(cookie);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(sink->descriptor, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int cause = n < 0 ? errno : EIO;
      int none = 0;
      sink->failure.compare_exchange_strong(none, cause);
      errno = cause;
      // The bytes that did reach the descriptor, not -1: glibc marks the
      // stream failed for any short count, but takes -1 from a cookie
      // stream's write as a huge count on its unbuffered path and then
      // copies that far past the caller's data.
      return static_cast<ssize_t>(done);
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

// The descriptor belongs to the stream wrapped, which stays open.
int CheckedOutput::CloseSink(void*) { return 0; }

int CheckedOutput::Finish() {
  errno = 0;
  const bool failed = std::fflush(stream_) != 0 || std::ferror(stream_) != 0;
  if (!failed) return 0;
  if (sink_ != nullptr) {
    const int cause = sink_->failure.load();
    return cause != 0 ? cause : EIO;
  }
  return errno != 0 ? errno : EIO;
}

bool CheckedOutput::Reported() const { return sink_ != nullptr && sink_->reported.load(); }

int CheckedOutput::Cause(std::FILE* stream, int seen) {
  std::lock_guard<std::mutex> lock(registryLock);
  for (const auto& [wrapped, output] : Registry()) {
    if (wrapped != stream) continue;
    const int cause = output->sink_->failure.load();
    if (cause == 0) break;
    output->sink_->reported.store(true);
    return cause;
  }
  return seen != 0 ? seen : EIO;
}

}  // namespace motes::host
