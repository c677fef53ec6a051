#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The first exchange of an RDP connection, as far as a reachability probe goes: the client's
// TPKT-framed X.224 Connection Request with an RDP Negotiation Request, and the server's
// Connection Confirm. Nothing further is ever sent.

// Security protocols the request offers: TLS and CredSSP (standard RDP security is implied).
inline constexpr std::uint32_t kRdpProtocolSsl = 0x1;
inline constexpr std::uint32_t kRdpProtocolHybrid = 0x2;

inline constexpr std::size_t kRdpRequestSize = 19;
// A confirm without negotiation data (a server that predates negotiation) and one with it.
inline constexpr std::size_t kRdpPlainConfirmSize = 11;
inline constexpr std::size_t kRdpConfirmMaxSize = 19;

std::array<std::uint8_t, kRdpRequestSize> BuildRdpConnectionRequest();

enum class RdpConfirm {
  NeedMore,   // a well-formed beginning; the rest has not arrived yet
  Malformed,  // not a Connection Confirm to our request
  Response,   // a negotiation response naming a protocol we offered
  Failure,    // a negotiation failure: the service answered but refuses what we offered
  Plain,      // a confirm without negotiation data
};

// Judges the bytes received so far. Replies are outside input: every length and type is checked
// and anything beyond the one confirm is malformed.
RdpConfirm ParseRdpConfirm(std::span<const std::uint8_t> bytes);

// How many bytes the confirm begun in `received` has in all: the TPKT header's size until the
// header is in, then the length it states. Meaningful while ParseRdpConfirm says NeedMore.
std::size_t RdpConfirmBytesExpected(std::span<const std::uint8_t> received);

// Whether the service itself answered (any complete, well-formed confirm).
inline bool RdpServiceAnswered(RdpConfirm c) {
  return c == RdpConfirm::Response || c == RdpConfirm::Failure || c == RdpConfirm::Plain;
}
