/*
 * Binds the lookup functions to getaddrinfo. AI_NUMERICHOST makes NumericAddress fail for names
 * without asking any resolver.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "net/addrinfo_first.h"
#include "net/host_lookup.h"

SocketAddress WithPort(SocketAddress address, std::uint16_t port) { return AddressWithPort(address, port); }

std::optional<SocketAddress> ResolveWithSystem(const std::string& host) { return FirstAddress(host, 0); }

std::optional<SocketAddress> NumericAddress(const std::string& host) { return FirstAddress(host, AI_NUMERICHOST); }
