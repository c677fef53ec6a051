/*
 * Derives the rendezvous key from an executable's path with a 128-bit FNV-1a over its lower-cased
 * UTF-8 text.
 */
#include "app/instance/instance_key.h"

#include <system_error>

#include "common/paths.h"

namespace instance {

// The 128-bit FNV prime and offset basis, each byte XORed in and then multiplied, wrapping modulo
// 2^128. The digest is written from index 15 down, so byte 0 is the most significant.
std::array<std::uint8_t, 16> Fnv1a128(std::string_view bytes) {
  using U128 = unsigned __int128;
  constexpr U128 kPrime = (U128{1} << 88) + 0x13B;
  U128 hash = (U128{0x6c62272e07bb0142} << 64) | 0x62b821756295c58d;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  std::array<std::uint8_t, 16> digest{};
  for (int i = 15; i >= 0; --i, hash >>= 8) digest[i] = static_cast<std::uint8_t>(hash);
  return digest;
}

// When the path cannot be made canonical, the path as given is hashed instead. Two spellings of
// one file may then get different keys. The result is "brc-" plus 24 hex digits, 28 characters.
std::string KeyForExecutable(const std::filesystem::path& executable) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(executable, ec);
  if (ec) canonical = executable;
  const auto digest = Fnv1a128(LowerCase(paths::ToUtf8(canonical)));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key = "brc-";
  // 96 bits tell executables apart; the name stays short enough for every place it goes.
  for (std::size_t i = 0; i < 12; ++i) {
    key += kHex[digest[i] >> 4];
    key += kHex[digest[i] & 0xF];
  }
  return key;
}

}  // namespace instance
