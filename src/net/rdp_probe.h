#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "net/host_lookup.h"
#include "net/ping_values.h"

// Whether a host's RDP service itself answers, and how fast: a firewall or load balancer may
// accept a TCP connection while the service behind it is down, so the probe waits for the
// service's Connection Confirm (see rdp_confirm.h) and then closes without going further.

// The port the connection file and the client use (session/connection_file.h spells it as text).
inline constexpr std::uint16_t kRdpServicePort = 777;
inline constexpr std::uint32_t kRdpProbeTimeoutMs = 800;
inline constexpr std::uint32_t kRdpProbeTries = 2;

// The outcome of one try.
struct RdpTry {
  bool answered = false;
  std::uint32_t rtt_ms = 0;  // from the start of the connect to the complete confirm

  bool operator==(const RdpTry&) const = default;
};

// One try at the RDP service of host:port, within timeout_ms in all (name lookup included). A
// stop request ends it early as "no answer".
class RdpProbe {
 public:
  virtual ~RdpProbe() = default;
  virtual RdpTry Try(const std::string& host, std::uint16_t port, std::uint32_t timeout_ms,
                     std::stop_token stop = {}) = 0;
};

// What the selection and the diagnostics fall back on when ICMP is blocked: with a probe, a host
// whose pings were all lost is asked through its RDP service. Without one the pings alone count.
struct RdpFallback {
  RdpProbe* probe = nullptr;
  std::uint16_t port = kRdpServicePort;
};

// The non-blocking TCP connection of one try; the platform files implement it.
enum class RdpWait { Ready, TimedOut, Failed };
enum class RdpIoStatus { Ok, WouldBlock, Closed, Failed };
struct RdpIo {
  RdpIoStatus status = RdpIoStatus::Failed;
  std::size_t bytes = 0;
};

class RdpSocket {
 public:
  virtual ~RdpSocket() = default;
  // Begins connecting to the address, at `port`, without waiting for it.
  virtual bool StartConnect(const SocketAddress& to, std::uint16_t port) = 0;
  // Waits at most timeout_ms until the socket can be written (or the connect has ended) or read.
  virtual RdpWait WaitWritable(int timeout_ms) = 0;
  virtual RdpWait WaitReadable(int timeout_ms) = 0;
  // After WaitWritable: whether the connect succeeded.
  virtual bool Connected() = 0;
  virtual RdpIo Send(std::span<const std::uint8_t> bytes) = 0;
  virtual RdpIo Receive(std::span<std::uint8_t> into) = 0;
};

using RdpSocketFactory = std::function<std::unique_ptr<RdpSocket>()>;

std::unique_ptr<RdpSocket> MakeSystemRdpSocket();

// The probe over sockets from `sockets`; the system's by default.
// Names are looked up as the pings look them up, through the same table by default: abandoned,
// never waited out, when a stop comes.
std::unique_ptr<RdpProbe> MakeRdpProbe(RdpSocketFactory sockets = MakeSystemRdpSocket,
                                       std::shared_ptr<HostLookups> lookups = SystemHostLookups());
inline std::unique_ptr<RdpProbe> MakeSystemRdpProbe() { return MakeRdpProbe(); }

// kRdpProbeTries tries at one host, one after another, summed up as a ping probe sums up its
// echoes (average and largest round trip of the answered tries, failures, tries), so the same
// comparison chooses between hosts. The times are 10000 when no try was answered.
TPingValues ProbeRdpService(RdpProbe& probe, const std::string& host, std::uint16_t port,
                            const std::stop_token& stop);

// Every host at the same time; the summaries in the order of `hosts`.
std::vector<TPingValues> ProbeRdpServices(RdpProbe& probe, const std::vector<std::string>& hosts,
                                          std::uint16_t port, const std::stop_token& stop);
