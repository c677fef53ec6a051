/*
 * Decides whether a received ICMP packet answers this program's echo request, and builds those
 * requests. ParseIcmpReply first strips an IPv4 header when the socket delivers one. It then
 * accepts either an echo reply with the key's identifier and sequence number from the target, or
 * an error report that quotes our request to the target, mapped through StatusForIcmpError.
 * BuildEchoRequest writes the header, a letter payload and, for IPv4 only, the checksum.
 */
#include "net/icmp_reply.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kV4EchoReply = 0, kV4Unreach = 3, kV4EchoRequest = 8, kV4TimeExceeded = 11;
constexpr std::uint8_t kV4ParamProblem = 12;
constexpr std::uint8_t kV6Unreach = 1, kV6TooBig = 2, kV6TimeExceeded = 3, kV6ParamProblem = 4;
constexpr std::uint8_t kV6EchoRequest = 128, kV6EchoReply = 129;
constexpr std::uint8_t kProtoIcmp = 1, kProtoIcmpV6 = 58;
constexpr std::size_t kIcmpHeader = 8, kV4MinHeader = 20, kV6Header = 40;

// Reads a 16-bit network-order value: bytes 0x12, 0x34 give 0x1234.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

bool IsOurRequest(const std::uint8_t* icmp, const EchoRequestKey& key) {
  const std::uint8_t request = key.v6 ? kV6EchoRequest : kV4EchoRequest;
  return icmp[0] == request && icmp[1] == 0 && Be16(icmp + 4) == key.id && Be16(icmp + 6) == key.seq;
}

// The header of our own request quoted inside an error report: it must be an echo request
// with our identifier and sequence number, sent to our target.
bool QuotesOurRequest(const std::uint8_t* p, std::size_t n, const EchoRequestKey& key) {
  if (key.v6) {
    // The IPv6 header is a fixed 40 bytes: byte 6 must name ICMPv6, and bytes 24 to 39 hold the
    // destination.
    if (n < kV6Header + kIcmpHeader || (p[0] >> 4) != 6 || p[6] != kProtoIcmpV6) return false;
    if (!std::equal(p + 24, p + 40, key.target.bytes.begin())) return false;
    return IsOurRequest(p + kV6Header, key);
  }
  if (n < kV4MinHeader || (p[0] >> 4) != 4) return false;
  // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
  const std::size_t ihl = static_cast<std::size_t>(p[0] & 0x0F) * 4;
  if (ihl < kV4MinHeader || n < ihl + kIcmpHeader || p[9] != kProtoIcmp) return false;
  // Bytes 16 to 19 of an IPv4 header hold the destination.
  if (!std::equal(p + 16, p + 20, key.target.bytes.begin())) return false;
  return IsOurRequest(p + ihl, key);
}

bool IsErrorReport(bool v6, std::uint8_t type) {
  if (v6) return type == kV6Unreach || type == kV6TooBig || type == kV6TimeExceeded || type == kV6ParamProblem;
  return type == kV4Unreach || type == kV4TimeExceeded || type == kV4ParamProblem;
}

}  // namespace

bool IpAddress::operator==(const IpAddress& o) const {
  // Compares only the first 4 or 16 bytes, so trailing bytes of an IPv4 address never matter.
  return v6 == o.v6 && std::equal(bytes.begin(), bytes.begin() + size(), o.bytes.begin());
}

EchoStatus StatusForIcmpError(bool v6, std::uint8_t type, std::uint8_t code) {
  if (v6) {
    // Only code 0 of time exceeded counts as TTLExceed; too big, parameter problems and other
    // codes map to Other.
    if (type == kV6TimeExceeded && code == 0) return EchoStatus::TTLExceed;
    if (type != kV6Unreach) return EchoStatus::Other;
    switch (code) {
      case 0: return EchoStatus::UnreachRoute;
      case 1: return EchoStatus::UnreachAdmin;
      case 3: return EchoStatus::UnreachAddr;
      case 4: return EchoStatus::UnreachPort;
      default: return EchoStatus::UnreachOther;
    }
  }
  if (type == kV4TimeExceeded && code == 0) return EchoStatus::TTLExceed;
  if (type != kV4Unreach) return EchoStatus::Other;
  switch (code) {
    case 0: case 6: return EchoStatus::UnreachRoute;
    case 1: case 7: return EchoStatus::UnreachAddr;
    case 3: return EchoStatus::UnreachPort;
    case 9: case 10: case 13: return EchoStatus::UnreachAdmin;
    default: return EchoStatus::UnreachOther;
  }
}

std::optional<EchoStatus> ParseIcmpReply(const std::uint8_t* data, std::size_t size,
                                         const EchoRequestKey& key, const IpAddress& source) {
  // A packet from the other address family can never answer this request.
  if (data == nullptr || source.v6 != key.v6) return std::nullopt;
  if (key.has_ip_header && !key.v6) {
    if (size < kV4MinHeader || (data[0] >> 4) != 4 || data[9] != kProtoIcmp) return std::nullopt;
    const std::size_t ihl = static_cast<std::size_t>(data[0] & 0x0F) * 4;
    // A header length longer than the packet is rejected before it is skipped.
    if (ihl < kV4MinHeader || ihl > size) return std::nullopt;
    data += ihl;
    size -= ihl;
  }
  if (size < kIcmpHeader) return std::nullopt;
  const std::uint8_t type = data[0], code = data[1];
  const std::uint8_t reply = key.v6 ? kV6EchoReply : kV4EchoReply;
  if (type == reply) {
    if (code != 0 || Be16(data + 4) != key.id || Be16(data + 6) != key.seq) return std::nullopt;
    // A well-formed reply from any address other than the target is ignored.
    if (!(source == key.target)) return std::nullopt;
    return EchoStatus::NoError;
  }
  if (!IsErrorReport(key.v6, type)) return std::nullopt;
  // The quoted packet begins after the 8-byte error header.
  if (!QuotesOurRequest(data + kIcmpHeader, size - kIcmpHeader, key)) return std::nullopt;
  return StatusForIcmpError(key.v6, type, code);
}

std::array<std::uint8_t, 8 + kEchoDataSize> BuildEchoRequest(bool v6, std::uint16_t id, std::uint16_t seq) {
  std::array<std::uint8_t, 8 + kEchoDataSize> p{};
  p[0] = v6 ? kV6EchoRequest : kV4EchoRequest;
  p[4] = static_cast<std::uint8_t>(id >> 8);
  p[5] = static_cast<std::uint8_t>(id);
  p[6] = static_cast<std::uint8_t>(seq >> 8);
  p[7] = static_cast<std::uint8_t>(seq);
  // The payload cycles through 'a' to 'w': index 8 holds 'a', and index 31 holds 'a' again.
  for (std::size_t i = 8; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>('a' + (i - 8) % 23);
  if (!v6) {
    std::uint32_t sum = 0;
    // The checksum bytes are still zero here, so they add nothing to the sum.
    for (std::size_t i = 0; i < p.size(); i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const auto check = static_cast<std::uint16_t>(~sum);
    p[2] = static_cast<std::uint8_t>(check >> 8);
    p[3] = static_cast<std::uint8_t>(check);
  }
  return p;
}
