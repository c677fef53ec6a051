#include <cerrno>
#include <cstring>

#include "common/system_error.h"

namespace syserr {

int LastError() { return errno; }

std::string Text(int code) {
  char buffer[256] = {};
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return StripMessageTail(message ? message : buffer);
}

}  // namespace syserr
