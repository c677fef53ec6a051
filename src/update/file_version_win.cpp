#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>
#include <vector>

#include "common/delay_load_win.h"
#include "common/text.h"
#include "update/file_version.h"

namespace {

// The version strings in the order the record lists them.
struct StringField {
  const char* name;
  std::string TFileVersionInfo::*field;
};
constexpr StringField kStringFields[] = {
    {"CompanyName", &TFileVersionInfo::CompanyName},
    {"FileDescription", &TFileVersionInfo::FileDescription},
    {"FileVersion", &TFileVersionInfo::FileVersion},
    {"InternalName", &TFileVersionInfo::InternalName},
    {"LegalCopyRight", &TFileVersionInfo::LegalCopyRight},
    {"LegalTradeMarks", &TFileVersionInfo::LegalTradeMarks},
    {"OriginalFileName", &TFileVersionInfo::OriginalFileName},
    {"ProductName", &TFileVersionInfo::ProductName},
    {"ProductVersion", &TFileVersionInfo::ProductVersion},
    {"Comments", &TFileVersionInfo::Comments},
    {"SpecialBuild", &TFileVersionInfo::SpecialBuildStr},
    {"PrivateBuild", &TFileVersionInfo::PrivateBuildStr},
};

struct FlagField {
  DWORD flag;
  bool TFileVersionInfo::*field;
};
constexpr FlagField kFlagFields[] = {
    {VS_FF_DEBUG, &TFileVersionInfo::DebugBuild},
    {VS_FF_PRERELEASE, &TFileVersionInfo::PreRelease},
    {VS_FF_PRIVATEBUILD, &TFileVersionInfo::PrivateBuild},
    {VS_FF_SPECIALBUILD, &TFileVersionInfo::SpecialBuild},
    {VS_FF_PATCHED, &TFileVersionInfo::Patched},
    {VS_FF_INFOINFERRED, &TFileVersionInfo::InfoInferred},
};

std::string FromWide(const wchar_t* s, size_t n) {
  return text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s), n));
}

std::wstring ToWide(std::string_view s) {
  const std::u16string u = text::Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

std::string ShellTypeName(const std::wstring& path) {
  SHFILEINFOW info{};
  if (!SystemDllLoaded(L"shell32.dll") || !SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_TYPENAME)) {
    return {};
  }
  return FromWide(info.szTypeName, wcsnlen(info.szTypeName, std::size(info.szTypeName)));
}

bool IsExecutableProgram(const std::wstring& path) {
  SHFILEINFOW info{};
  return SystemDllLoaded(L"shell32.dll") && SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_EXETYPE) != 0;
}

std::optional<std::vector<BYTE>> LoadVersionBlock(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  return block;
}

// The item at `sub_block`, or nullptr with `size` bytes (or characters, for strings) too few.
void* Query(std::vector<BYTE>& block, std::string_view sub_block, UINT& size) {
  void* item = nullptr;
  size = 0;
  if (!VerQueryValueW(block.data(), ToWide(sub_block).c_str(), &item, &size)) return nullptr;
  return item;
}

// Language and code page of the first translation; the strings of any later one are not read.
std::optional<DWORD> FirstTranslation(std::vector<BYTE>& block) {
  UINT size = 0;
  void* item = Query(block, "\\VarFileInfo\\Translation", size);
  if (!item || size < sizeof(DWORD)) return std::nullopt;
  DWORD translation = 0;
  std::memcpy(&translation, item, sizeof(translation));
  return translation;
}

std::string Hex4(unsigned value) {
  char digits[5];
  std::snprintf(digits, sizeof(digits), "%04X", value & 0xFFFFu);
  return digits;
}

std::string GetInfo(std::vector<BYTE>& block, DWORD translation, const char* name) {
  const std::string sub_block =
      "\\StringFileInfo\\" + Hex4(LOWORD(translation)) + Hex4(HIWORD(translation)) + "\\" + name;
  UINT chars = 0;
  const auto* value = static_cast<const wchar_t*>(Query(block, sub_block, chars));
  if (!value) return {};
  return FromWide(value, wcsnlen(value, chars));
}

void ReadFixedInfo(std::vector<BYTE>& block, TFileVersionInfo& info) {
  UINT size = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(block, "\\", size));
  if (!fixed || size < sizeof(VS_FIXEDFILEINFO)) return;
  for (const FlagField& f : kFlagFields)
    info.*f.field = (f.flag & fixed->dwFileFlagsMask & fixed->dwFileFlags) == f.flag;
  info.FileFunction = GetFileSubType(fixed->dwFileType, fixed->dwFileSubtype);
}

}  // namespace

TFileVersionInfo FileVersionInfo(const std::filesystem::path& sAppNamePath) {
  TFileVersionInfo info;
  const std::wstring path = sAppNamePath.wstring();
  info.FileType = ShellTypeName(path);
  if (!IsExecutableProgram(path)) return info;
  std::optional<std::vector<BYTE>> block = LoadVersionBlock(path);
  if (!block) return info;
  if (const std::optional<DWORD> translation = FirstTranslation(*block)) {
    for (const StringField& s : kStringFields) info.*s.field = GetInfo(*block, *translation, s.name);
  }
  ReadFixedInfo(*block, info);
  return info;
}
