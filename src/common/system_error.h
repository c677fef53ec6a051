#pragma once

#include <string>
#include <string_view>

namespace syserr {

// The calling thread's last error code (GetLastError / errno).
int LastError();

// The operating system's message for an error code, without trailing blanks, line breaks and
// full stops.
std::string Text(int code);

// The clean-up that Text applies, for messages obtained elsewhere.
std::string StripMessageTail(std::string_view message);

}  // namespace syserr
