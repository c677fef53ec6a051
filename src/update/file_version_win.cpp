#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/delay_load_win.h"
#include "common/folders.h"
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

// A version block read by its documented layout, without the version library (a DLL that a
// program's folder could supply): every node is a length, a value length, a type, a zero-ended
// key, then its value and its children, each aligned to 4 bytes.
class VersionBlock {
 public:
  explicit VersionBlock(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}

  struct Node {
    std::size_t begin = 0, end = 0;  // the whole node
    std::size_t value = 0;           // where its value starts
    std::size_t value_length = 0;    // in bytes, or in characters for a text
    std::size_t children = 0;        // where its first child starts
    std::u16string key;
  };

  std::optional<Node> Root() const { return At(0, bytes_.size()); }

  // The child of `parent` whose key is `key`, whatever the case of its letters.
  std::optional<Node> Child(const Node& parent, std::string_view key) const {
    for (std::size_t at = parent.children; at < parent.end;) {
      const std::optional<Node> child = At(at, parent.end);
      if (!child) return std::nullopt;
      if (SameKey(child->key, key)) return child;
      at = Align(child->end);
    }
    return std::nullopt;
  }

  // The node at `path` below the root, e.g. {"StringFileInfo", "040904E4", "FileVersion"}.
  std::optional<Node> Find(std::initializer_list<std::string_view> path) const {
    std::optional<Node> node = Root();
    for (std::string_view key : path) {
      if (!node) break;
      node = Child(*node, key);
    }
    return node;
  }

  const BYTE* Data(std::size_t at) const { return bytes_.data() + at; }

 private:
  static std::size_t Align(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

  static bool SameKey(const std::u16string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
      if (lower(a[i]) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }

  WORD Word(std::size_t at) const {
    WORD w = 0;
    std::memcpy(&w, bytes_.data() + at, sizeof w);
    return w;
  }

  // The node that starts at `at`, when it lies wholly before `limit`.
  std::optional<Node> At(std::size_t at, std::size_t limit) const {
    if (at + 6 > limit) return std::nullopt;
    Node n;
    n.begin = at;
    n.end = at + Word(at);
    if (Word(at) < 6 || n.end > limit) return std::nullopt;
    const bool text = Word(at + 4) == 1;
    std::size_t p = at + 6;
    for (; p + 2 <= n.end && Word(p) != 0; p += 2) n.key.push_back(static_cast<char16_t>(Word(p)));
    if (p + 2 > n.end) return std::nullopt;
    n.value = std::min(Align(p + 2), n.end);
    n.value_length = Word(at + 2);
    const std::size_t value_bytes = text ? n.value_length * 2 : n.value_length;
    n.children = std::min(Align(n.value + value_bytes), n.end);
    return n;
  }

  std::vector<BYTE> bytes_;
};

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The version resource's bytes. The running program's come from its own image; another file is
// mapped as data only, so none of its code runs and none of its imports loads.
std::optional<VersionBlock> LoadVersionBlock(const std::filesystem::path& file) {
  std::error_code error;
  const std::wstring path = std::filesystem::absolute(file, error).wstring();
  if (error) return std::nullopt;
  const bool running = SamePath(path, folders::ExecutablePath().wstring());
  HMODULE module = running ? nullptr
                           : LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!running && !module) return std::nullopt;
  std::optional<VersionBlock> block;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION)) {
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    if (data && size > 0) block.emplace(std::vector<BYTE>(data, data + size));
  }
  if (module) FreeLibrary(module);
  return block;
}

// Language and code page of the first translation; the strings of any later one are not read.
std::optional<DWORD> FirstTranslation(const VersionBlock& block) {
  const auto node = block.Find({"VarFileInfo", "Translation"});
  if (!node || node->children - node->value < sizeof(DWORD) || node->value_length < sizeof(DWORD)) return std::nullopt;
  DWORD translation = 0;
  std::memcpy(&translation, block.Data(node->value), sizeof(translation));
  return translation;
}

std::string Hex4(unsigned value) {
  char digits[5];
  std::snprintf(digits, sizeof(digits), "%04X", value & 0xFFFFu);
  return digits;
}

std::string GetInfo(const VersionBlock& block, DWORD translation, const char* name) {
  const std::string table = Hex4(LOWORD(translation)) + Hex4(HIWORD(translation));
  const auto node = block.Find({"StringFileInfo", table, name});
  if (!node) return {};
  // The text runs to its zero or to the end of its node, whatever its stated length says.
  const std::size_t chars = (node->end - node->value) / sizeof(wchar_t);
  std::wstring value(chars, L'\0');
  std::memcpy(value.data(), block.Data(node->value), chars * sizeof(wchar_t));
  return FromWide(value.c_str(), wcsnlen(value.c_str(), chars));
}

void ReadFixedInfo(const VersionBlock& block, TFileVersionInfo& info) {
  const auto root = block.Root();
  if (!root || root->value_length < sizeof(VS_FIXEDFILEINFO) || root->end - root->value < sizeof(VS_FIXEDFILEINFO)) return;
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, block.Data(root->value), sizeof fixed);
  for (const FlagField& f : kFlagFields)
    info.*f.field = (f.flag & fixed.dwFileFlagsMask & fixed.dwFileFlags) == f.flag;
  info.FileFunction = GetFileSubType(fixed.dwFileType, fixed.dwFileSubtype);
}

std::string ShellTypeName(const std::wstring& path) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_TYPENAME)) return {};
  return FromWide(info.szTypeName, wcsnlen(info.szTypeName, std::size(info.szTypeName)));
}

}  // namespace

TFileVersionInfo FileVersionResource(const std::filesystem::path& sAppNamePath) {
  TFileVersionInfo info;
  DWORD kind = 0;
  if (!GetBinaryTypeW(sAppNamePath.c_str(), &kind)) return info;  // not a program
  const std::optional<VersionBlock> block = LoadVersionBlock(sAppNamePath);
  if (!block) return info;
  if (const std::optional<DWORD> translation = FirstTranslation(*block)) {
    for (const StringField& s : kStringFields) info.*s.field = GetInfo(*block, *translation, s.name);
  }
  ReadFixedInfo(*block, info);
  return info;
}

std::string FileTypeName(const std::filesystem::path& sAppNamePath) {
  if (!SystemDllLoaded(L"shell32.dll") || !SystemDllLoaded(L"ole32.dll")) return {};
  // The shell wants COM on the asking thread; a thread of its own keeps the caller's apartment
  // as it was.
  std::string name;
  std::thread([&] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    name = ShellTypeName(sAppNamePath.wstring());
    if (SUCCEEDED(com)) CoUninitialize();
  }).join();
  return name;
}
