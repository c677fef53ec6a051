#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "net/host_lookup.h"

// The outcome of one echo request.
enum class EchoStatus {
  NoError,       // an echo reply from the host itself, in time
  Other,         // no answer in time, or any other failure
  TTLExceed,     // a router reported that the time-to-live ran out
  UnreachOther,
  UnreachRoute,
  UnreachAdmin,
  UnreachAddr,
  UnreachPort,
};

struct EchoReply {
  EchoStatus status = EchoStatus::Other;
  std::uint32_t rtt_ms = 0;
  std::string from;  // the replying address; empty when nothing answered
};

// Payload size and outgoing time-to-live of the connector's echo requests.
inline constexpr std::uint32_t kEchoDataSize = 32;
inline constexpr int kEchoTtl = 128;

// Sends one ICMP echo request and waits for its answer. The host is looked up on every call
// (IPv4 or IPv6) within the same time-out as the answer, which then gets what is left of it. A stop request ends either wait early
// with EchoStatus::Other.
class IcmpEcho {
 public:
  virtual ~IcmpEcho() = default;
  virtual EchoReply Echo(const std::string& host, int ttl, std::uint32_t timeout_ms,
                         std::stop_token stop = {}) = 0;
};

// The platform's echo: IcmpSendEcho2 on Windows, ICMP sockets elsewhere. Names are looked up through
// `lookups`, the process's shared table by default.
std::unique_ptr<IcmpEcho> MakeSystemIcmpEcho(std::shared_ptr<HostLookups> lookups = SystemHostLookups());

// Words for an error report in a route trace line.
const char* EchoStatusText(EchoStatus status);
