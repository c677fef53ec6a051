#include "app/instance/instance_key.h"

#include <system_error>

#include "common/paths.h"

namespace instance {

std::string KeyForExecutable(const std::filesystem::path& executable) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(executable, ec);
  if (ec) canonical = executable;
  const auto digest = Sha256(LowerCase(paths::ToUtf8(canonical)));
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
