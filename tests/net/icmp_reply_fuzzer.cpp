// Arbitrary received packets through the reply check, for both families and socket kinds:
// no crash, no read past the packet, and an answer is only ever accepted from the target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/icmp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool v6 = data[0] & 1;
  const bool header = data[0] & 2;
  const bool from_target = data[0] & 4;
  EchoRequestKey key;
  key.v6 = v6;
  key.has_ip_header = header;
  key.id = 0x1234;
  key.seq = data[1];
  key.target.v6 = v6;
  key.target.bytes[0] = 10;
  key.target.bytes[3] = 9;
  IpAddress source = key.target;
  if (!from_target) source.bytes[3] = 1;
  // A copy of exactly the packet's size, so a read past it is caught by the sanitizer.
  const std::vector<std::uint8_t> packet(data + 2, data + size);
  const auto status = ParseIcmpReply(packet.data(), packet.size(), key, source);
  if (status == EchoStatus::NoError && !from_target) std::abort();
  return 0;
}
