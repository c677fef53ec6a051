// The probe's request and the judgement of the server's Connection Confirm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/rdp_confirm.h"
#include "net/rdp_test_server.h"

namespace {

// Turns the spaced hex notation into a byte vector through Bytes, so each case can be written as
// the bytes appear on the wire.
std::vector<std::uint8_t> Hex(const std::string& hex) {
  const std::string b = Bytes(hex);
  return {b.begin(), b.end()};
}

// The request is compared byte for byte, so any change to the builder's layout or offered
// protocols fails here.
TEST(RdpConfirm, TheRequestOffersTlsAndCredSsp) {
  // TPKT, X.224 Connection Request (class 0, no cookie), RDP Negotiation Request for SSL|HYBRID.
  const auto request = BuildRdpConnectionRequest();
  // Copying into a vector lets EXPECT_EQ compare it with Hex's result whatever container the
  // builder returns.
  EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()),
            Hex("03 00 00 13  0e e0 00 00 00 00 00  01 00 08 00 03 00 00 00"));
}

// Pairs whole and partial replies with their judgement: NeedMore is kept for prefixes of a confirm
// that more bytes could still complete, and Malformed for anything no further bytes could make
// acceptable.
TEST(RdpConfirm, JudgesEveryFieldOfTheConfirm) {
  struct Case {
    const char* name;
    const char* hex;
    RdpConfirm expected;
  };
  // The Response and Failure cases are 19 bytes (TPKT length 0x13) with length indicator 0x0e, the
  // Plain case 11 bytes (0x0b) with 0x06; "between the sizes" states 12, which neither form
  // allows, and "a byte beyond the confirm" sends 12 where the header states 11.
  const Case cases[] = {
      {"response: TLS", "03 00 00 13 0e d0 00 00 12 34 00 02 00 08 00 01 00 00 00", RdpConfirm::Response},
      {"response: CredSSP with flags", "03 00 00 13 0e d0 00 00 12 34 00 02 1f 08 00 02 00 00 00", RdpConfirm::Response},
      {"response: standard security", "03 00 00 13 0e d0 00 00 00 00 00 02 00 08 00 00 00 00 00", RdpConfirm::Response},
      {"failure: CredSSP required", "03 00 00 13 0e d0 00 00 12 34 00 03 00 08 00 05 00 00 00", RdpConfirm::Failure},
      {"failure: unknown code", "03 00 00 13 0e d0 00 00 12 34 00 03 00 08 00 99 00 00 00", RdpConfirm::Failure},
      {"confirm without negotiation", "03 00 00 0b 06 d0 00 00 12 34 00", RdpConfirm::Plain},
      {"nothing yet", "", RdpConfirm::NeedMore},
      {"half a header", "03 00", RdpConfirm::NeedMore},
      {"the header only", "03 00 00 13", RdpConfirm::NeedMore},
      {"all but the last byte", "03 00 00 13 0e d0 00 00 12 34 00 02 00 08 00 01 00 00", RdpConfirm::NeedMore},
      {"another protocol at once", "48", RdpConfirm::Malformed},
      {"TPKT version 4", "04 00 00 0b 06 d0 00 00 12 34 00", RdpConfirm::Malformed},
      {"TPKT reserved byte set", "03 01 00 0b 06 d0 00 00 12 34 00", RdpConfirm::Malformed},
      {"TPKT length too short", "03 00 00 04", RdpConfirm::Malformed},
      {"TPKT length between the sizes", "03 00 00 0c 07 d0 00 00 12 34 00 00", RdpConfirm::Malformed},
      {"TPKT length too long", "03 00 ff ff 0e d0", RdpConfirm::Malformed},
      {"length indicator disagrees", "03 00 00 13 0d d0 00 00 12 34 00 02 00 08 00 01 00 00 00", RdpConfirm::Malformed},
      {"wrong indicator seen early", "03 00 00 13 06", RdpConfirm::Malformed},
      {"a connection request echoed", "03 00 00 13 0e e0 00 00 00 00 00 01 00 08 00 03 00 00 00", RdpConfirm::Malformed},
      {"a disconnect seen early", "03 00 00 0b 06 80", RdpConfirm::Malformed},
      {"confirm with credit", "03 00 00 0b 06 d1 00 00 12 34 00", RdpConfirm::Malformed},
      {"transport class 4", "03 00 00 0b 06 d0 00 00 12 34 40", RdpConfirm::Malformed},
      {"negotiation request type", "03 00 00 13 0e d0 00 00 12 34 00 01 00 08 00 03 00 00 00", RdpConfirm::Malformed},
      {"unknown negotiation type", "03 00 00 13 0e d0 00 00 12 34 00 04 00 08 00 01 00 00 00", RdpConfirm::Malformed},
      {"negotiation length 9", "03 00 00 13 0e d0 00 00 12 34 00 02 00 09 00 01 00 00 00", RdpConfirm::Malformed},
      {"negotiation length big-endian", "03 00 00 13 0e d0 00 00 12 34 00 02 00 00 08 01 00 00 00", RdpConfirm::Malformed},
      {"a protocol not offered", "03 00 00 13 0e d0 00 00 12 34 00 02 00 08 00 08 00 00 00", RdpConfirm::Malformed},
      {"two protocols at once", "03 00 00 13 0e d0 00 00 12 34 00 02 00 08 00 03 00 00 00", RdpConfirm::Malformed},
      {"a byte beyond the confirm", "03 00 00 0b 06 d0 00 00 12 34 00 00", RdpConfirm::Malformed},
  };
  // SCOPED_TRACE puts the case name on any failure, since every case runs inside this one test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = Hex(c.hex);
    EXPECT_EQ(ParseRdpConfirm(bytes), c.expected);
  }
}

// Until four header bytes are in, the expected count is the header itself; after that it is the
// length the header states, whatever bytes follow.
TEST(RdpConfirm, ExpectsTheHeaderThenTheStatedLength) {
  EXPECT_EQ(RdpConfirmBytesExpected({}), 4u);
  EXPECT_EQ(RdpConfirmBytesExpected(Hex("03 00 00")), 4u);
  // 00 0b gives 11, and below 00 13 gives 19 even though only one byte past the header has
  // arrived.
  EXPECT_EQ(RdpConfirmBytesExpected(Hex("03 00 00 0b")), 11u);
  EXPECT_EQ(RdpConfirmBytesExpected(Hex("03 00 00 13 0e")), 19u);
}

}  // namespace
