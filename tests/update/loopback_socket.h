#pragma once

#include <cstdint>
#include <string_view>

// The few socket calls the loopback test server needs, the same on Winsock and POSIX.
namespace loopback {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening TCP socket on 127.0.0.1 at a port the system picks; kNoSocket on failure.
Socket Listen(int& port);
Socket Accept(Socket listener);
// Waits up to `ms` for data or a connection to arrive.
bool WaitReadable(Socket s, int ms);
// Bytes read; 0 or less once the peer closed or the socket failed.
int Receive(Socket s, char* buffer, int size);
bool SendAll(Socket s, std::string_view data);
void Close(Socket s);

}  // namespace loopback
