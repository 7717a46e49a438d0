#include "host/io/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/io/errno_text.h"

namespace motes::host {
namespace {

// The reason a non-regular file is refused.
std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  return std::string("is ") + InputFile::KindName(mode) + ", not a regular file";
}

}  // namespace

const char* InputFile::KindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (stream_ != nullptr) {
    std::fclose(stream_);  // closes the descriptor too
  } else if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
  stream_ = nullptr;
  descriptor_ = -1;
  identity_ = Identity();
  size_ = 0;
}

bool InputFile::Open(const std::string& path, std::string* error) {
  Close();
  // Looked at before opening, so a device is never opened at all (opening
  // some has side effects); checked again on the open file, which is what
  // is read, in case the name changed in between.
  struct stat before;
  if (::stat(path.c_str(), &before) != 0) {
    *error = ErrnoText::Of(errno);
    return false;
  }
  if (!S_ISREG(before.st_mode)) {
    *error = NotRegular(before.st_mode);
    return false;
  }
  // O_NONBLOCK: a FIFO put in the file's place opens at once instead of
  // waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText::Of(errno);
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const int why = errno;
    *error = S_ISREG(opened.st_mode) ? ErrnoText::Of(why) : NotRegular(opened.st_mode);
    ::close(fd);
    return false;
  }
  // Reads of a regular file never wait anyway; clear the flag so that the
  // descriptor behaves like any other for the libraries that read it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  descriptor_ = fd;
  identity_ = Identity{opened.st_dev, opened.st_ino};
  size_ = static_cast<int64_t>(opened.st_size);
  return true;
}

bool InputFile::OpenStandardInput(std::string* error) {
  Close();
  // A copy of the descriptor, so that closing this file leaves the
  // process's standard input open.
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *error = ErrnoText::Of(errno);
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    *error = ErrnoText::Of(errno);
    ::close(fd);
    return false;
  }
  descriptor_ = fd;
  identity_ = Identity{opened.st_dev, opened.st_ino};
  size_ = S_ISREG(opened.st_mode) ? static_cast<int64_t>(opened.st_size) : 0;
  return true;
}

bool InputFile::ReadAll(std::string* bytes, int64_t maxBytes, std::string* error) {
  bytes->clear();
  if (descriptor_ < 0) {
    *error = "the file is not open";
    return false;
  }
  if (size_ > maxBytes) {
    *error = "the file is too large (" + std::to_string(size_) + " bytes; at most " + std::to_string(maxBytes) +
             " are read)";
    return false;
  }
  bytes->reserve(static_cast<std::size_t>(size_));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(descriptor_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = "cannot read: " + ErrnoText::Of(errno);
      bytes->clear();
      return false;
    }
    if (n == 0) return true;
    // The file may have grown since it was opened.
    if (static_cast<int64_t>(bytes->size()) + n > maxBytes) {
      *error = "the file is too large (more than " + std::to_string(maxBytes) + " bytes)";
      bytes->clear();
      return false;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

std::FILE* InputFile::Stream() {
  if (stream_ == nullptr && descriptor_ >= 0) stream_ = ::fdopen(descriptor_, "rb");
  return stream_;
}

}  // namespace motes::host
