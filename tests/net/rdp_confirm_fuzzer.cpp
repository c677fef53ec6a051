// Arbitrary server replies through the confirm check, whole and as every prefix the probe could
// have received: no crash, no read past the bytes, and the judgement is consistent. An answer is
// only ever a complete confirm of the size its header states, and a prefix the check rejected
// can never become an answer with more bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/rdp_confirm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool rejected = false;
  for (std::size_t n = 0; n <= size; ++n) {
    // A copy of exactly n bytes, so a read past them is caught by the sanitizer.
    const std::vector<std::uint8_t> bytes(data, data + n);
    const RdpConfirm c = ParseRdpConfirm(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    if (rejected && c != RdpConfirm::Malformed) std::abort();
    if (c == RdpConfirm::Malformed) rejected = true;
    if (c == RdpConfirm::NeedMore && RdpConfirmBytesExpected(bytes) <= n) std::abort();
    if (RdpServiceAnswered(c)) {
      if (n != RdpConfirmBytesExpected(bytes) || n > kRdpConfirmMaxSize) std::abort();
      if (c == RdpConfirm::Plain && n != kRdpPlainConfirmSize) std::abort();
    }
  }
  return 0;
}
