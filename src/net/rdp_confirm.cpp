#include "net/rdp_confirm.h"

namespace {

constexpr std::uint8_t kTpktVersion = 3;
constexpr std::uint8_t kX224ConnectionRequest = 0xE0;
constexpr std::uint8_t kX224ConnectionConfirm = 0xD0;  // class 0 carries no credit
constexpr std::uint8_t kNegRequest = 0x01;
constexpr std::uint8_t kNegResponse = 0x02;
constexpr std::uint8_t kNegFailure = 0x03;
constexpr std::uint16_t kNegLength = 8;
constexpr std::size_t kTpktHeaderSize = 4;
constexpr std::size_t kX224FixedSize = 7;  // length indicator, code, two references, class

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint16_t LittleEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The negotiation data after the X.224 header (8 bytes, length already checked).
RdpConfirm ParseNegotiation(const std::uint8_t* neg) {
  if (LittleEndian16(neg + 2) != kNegLength) return RdpConfirm::Malformed;
  const std::uint32_t value = LittleEndian32(neg + 4);
  if (neg[0] == kNegFailure) return RdpConfirm::Failure;  // the code is the server's business
  if (neg[0] != kNegResponse) return RdpConfirm::Malformed;
  // A server may fall back to standard security, or pick one of the protocols offered.
  const bool offered = value == 0 || value == kRdpProtocolSsl || value == kRdpProtocolHybrid;
  return offered ? RdpConfirm::Response : RdpConfirm::Malformed;
}

}  // namespace

std::array<std::uint8_t, kRdpRequestSize> BuildRdpConnectionRequest() {
  constexpr std::uint32_t offered = kRdpProtocolSsl | kRdpProtocolHybrid;
  return {
      kTpktVersion, 0, 0, static_cast<std::uint8_t>(kRdpRequestSize),
      // X.224: length indicator (what follows it), code, destination and source reference, class 0.
      static_cast<std::uint8_t>(kRdpRequestSize - kTpktHeaderSize - 1), kX224ConnectionRequest, 0, 0, 0, 0, 0,
      // RDP Negotiation Request: type, flags, length (little-endian), requested protocols.
      kNegRequest, 0, static_cast<std::uint8_t>(kNegLength), 0,
      static_cast<std::uint8_t>(offered), 0, 0, 0,
  };
}

RdpConfirm ParseRdpConfirm(std::span<const std::uint8_t> b) {
  // Reject a wrong first byte at once: a peer that speaks another protocol is not waited out.
  if (!b.empty() && b[0] != kTpktVersion) return RdpConfirm::Malformed;
  if (b.size() >= 2 && b[1] != 0) return RdpConfirm::Malformed;
  if (b.size() < kTpktHeaderSize) return RdpConfirm::NeedMore;
  const std::size_t length = BigEndian16(&b[2]);
  if (length != kRdpPlainConfirmSize && length != kRdpConfirmMaxSize) return RdpConfirm::Malformed;
  if (b.size() < length) {
    if (b.size() > kTpktHeaderSize && b[4] != length - kTpktHeaderSize - 1) return RdpConfirm::Malformed;
    if (b.size() > kTpktHeaderSize + 1 && b[5] != kX224ConnectionConfirm) return RdpConfirm::Malformed;
    return RdpConfirm::NeedMore;
  }
  if (b.size() > length) return RdpConfirm::Malformed;
  const std::uint8_t* x224 = &b[kTpktHeaderSize];
  if (x224[0] != length - kTpktHeaderSize - 1 || x224[1] != kX224ConnectionConfirm) return RdpConfirm::Malformed;
  if ((x224[6] & 0xF0) != 0) return RdpConfirm::Malformed;  // transport class 0 only
  if (length == kRdpPlainConfirmSize) return RdpConfirm::Plain;
  return ParseNegotiation(x224 + kX224FixedSize);
}

std::size_t RdpConfirmBytesExpected(std::span<const std::uint8_t> b) {
  return b.size() < kTpktHeaderSize ? kTpktHeaderSize : BigEndian16(&b[2]);
}
