#pragma once

#include <sys/types.h>

#include <optional>

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(int socket_fd);
