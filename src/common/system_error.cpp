/*
 * Strips trailing blanks, control characters and full stops from an operating system message.
 */
#include "common/system_error.h"

namespace syserr {

std::string StripMessageTail(std::string_view message) {
  std::size_t end = message.size();
  while (end > 0) {
    const char c = message[end - 1];
    // Bytes above 127 are compared unsigned, so a message ending in non-ASCII UTF-8 keeps its last
    // character.
    if (static_cast<unsigned char>(c) > 32 && c != '.') break;
    --end;
  }
  return std::string(message.substr(0, end));
}

}  // namespace syserr
