/*
 * Protects and unprotects blobs with the system's data protection for the current user. Both calls
 * return nothing when crypt32.dll is not loaded or the system call fails. SystemDataProtection
 * hands out one shared instance.
 */
#include <windows.h>
#include <dpapi.h>

#include "common/delay_load_win.h"
#include "common/text.h"
#include "session/data_protection.h"

namespace {

class WindowsDataProtection final : public DataProtection {
 public:
  std::optional<Bytes> Protect(std::span<const std::uint8_t> data, std::string_view description) override {
    if (!SystemDllLoaded(L"crypt32.dll")) return std::nullopt;
    DATA_BLOB in{static_cast<DWORD>(data.size()), const_cast<BYTE*>(data.data())};
    DATA_BLOB out{};
    const std::u16string desc = text::Utf8ToUtf16(description);
    std::optional<Bytes> result;
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt. The output is
    // copied into a vector so the system's buffer can be freed right after.
    if (CryptProtectData(&in, reinterpret_cast<LPCWSTR>(desc.c_str()), nullptr, nullptr, nullptr,
                         CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      result = Bytes(out.pbData, out.pbData + out.cbData);
    }
    LocalFree(out.pbData);
    return result;
  }

  std::optional<Bytes> Unprotect(std::span<const std::uint8_t> blob, std::string* description) override {
    if (!SystemDllLoaded(L"crypt32.dll")) return std::nullopt;
    DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
    DATA_BLOB out{};
    LPWSTR desc = nullptr;
    std::optional<Bytes> result;
    if (CryptUnprotectData(&in, &desc, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      result = Bytes(out.pbData, out.pbData + out.cbData);
      SecureZeroMemory(out.pbData, out.cbData);  // the clear text does not outlive the call
      if (description && desc) *description = text::Utf16ToUtf8(reinterpret_cast<const char16_t*>(desc));
    }
    // Both system buffers are freed on either path, after the clear text has been zeroed.
    LocalFree(out.pbData);
    LocalFree(desc);
    return result;
  }
};

}  // namespace

DataProtection& SystemDataProtection() {
  // Built once, on first use, and shared by every caller.
  static WindowsDataProtection protection;
  return protection;
}
