#include "host/io/errno_text.h"

#include <cctype>
#include <cstring>

namespace motes::host {

std::string ErrnoText::Of(int error) {
  char buffer[256];
  // The GNU strerror_r, which may return a static text instead of filling
  // the buffer; thread-safe either way.
  std::string text = ::strerror_r(error, buffer, sizeof buffer);
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace motes::host
