#include "session/rdp_password.h"

#include <algorithm>

#include "common/secure_wipe.h"
#include "common/text.h"
#include "session/data_protection.h"

std::string CryptRDPPassword(std::string_view sPassword) {
  return CryptRDPPassword(sPassword, SystemDataProtection());
}

std::string CryptRDPPassword(std::string_view sPassword, DataProtection& protection) {
  Bytes plain = text::Utf16LeBytes(sPassword);
  const auto blob = protection.Protect(plain, kRdpPasswordDescription);
  // The clear copy does not outlive the call.
  SecureWipe(plain.data(), plain.size());
  if (!blob) return {};
  return BlobDataToHexStr(blob->data(), static_cast<std::int32_t>(blob->size()));
}

std::string BlobDataToHexStr(const std::uint8_t* P, std::int32_t I) {
  if (I <= 0 || P == nullptr) return {};
  return text::HexUpper(P, static_cast<std::size_t>(I));
}
