// A system DLL is the system folder's copy, whatever else of its name the process has loaded: a
// program's hook, or a DLL of another program in the process, may have brought a copy from
// elsewhere, which every call into the DLL would otherwise use.
#include "common/delay_load_win.h"

#include <delayimp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

std::wstring PathOf(HMODULE module) {
  wchar_t path[MAX_PATH * 2] = {};
  return std::wstring(path, GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path))));
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A made-up DLL name of this test process.
std::wstring UniqueName(const wchar_t* what, int index) {
  return L"brc-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(index) + L".dll";
}

struct Case {
  const char* what;
  bool other_copy_loaded;  // a copy of the name was loaded first from another folder
  bool in_system_folder;   // the system folder has the DLL
};
constexpr Case kCases[] = {
    {"only the system folder's copy", false, true},
    {"a copy from another folder loaded first", true, true},
    {"a copy from another folder loaded, none in the system folder", true, false},
};

TEST(SystemModule, IsTheSystemFoldersCopyWhateverElseOfItsNameIsLoaded) {
  TempDir elsewhere;
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Names of our own, in the system folder of the run's own Wine prefix; one per test process. The
    // copies stay there: a system DLL once found stays loaded for good.
    const std::wstring name = UniqueName(L"module", index++);
    const std::filesystem::path system_copy = std::filesystem::path(SystemFolder()) / name;
    const std::filesystem::path other_copy = elsewhere.path() / name;
    std::filesystem::copy_file(PLAIN_DLL, other_copy);
    if (c.in_system_folder) std::filesystem::copy_file(PLAIN_DLL, system_copy);
    HMODULE other = nullptr;
    if (c.other_copy_loaded) {
      other = LoadLibraryExW(other_copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      ASSERT_NE(other, nullptr);
      ASSERT_EQ(GetModuleHandleW(name.c_str()), other) << "the name alone finds the other copy";
    }

    HMODULE found = SystemModule(name.c_str());
    if (c.in_system_folder) {
      ASSERT_NE(found, nullptr);
      EXPECT_NE(found, other);
      EXPECT_TRUE(SamePath(PathOf(found), system_copy.wstring())) << PathOf(found).c_str();
      EXPECT_EQ(SystemModule(name.c_str()), found) << "found again, not loaded again";
      EXPECT_TRUE(SystemDllLoaded(name.c_str()));
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_FALSE(SystemDllLoaded(name.c_str()));
    }
    if (other) FreeLibrary(other);
  }
}

// The runtime's delay-load helper frees what the hook handed it when another thread's load of the
// same DLL came first: each hand-over must be a reference of its own, or the DLL goes while the
// program (which asked SystemDllLoaded first) and the other thread still call into it.
TEST(DelayLoadHook, EveryModuleItHandsOverIsAReferenceOfItsOwn) {
  const std::wstring name = UniqueName(L"hook", 0);
  const std::filesystem::path system_copy = std::filesystem::path(SystemFolder()) / name;
  std::filesystem::copy_file(PLAIN_DLL, system_copy);
  ASSERT_TRUE(SystemDllLoaded(name.c_str()));
  const std::string narrow(name.begin(), name.end());
  DelayLoadInfo info{};
  info.cb = sizeof info;
  info.szDll = narrow.c_str();
  const auto first = reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(dliNotePreLoadLibrary, &info));
  const auto second = reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(dliNotePreLoadLibrary, &info));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Both hand-overs given back (the helper gives back the second): the program's own reference stays.
  FreeLibrary(second);
  FreeLibrary(first);
  const HMODULE still = GetModuleHandleW(system_copy.c_str());
  EXPECT_EQ(still, first) << "the DLL was unloaded while still in use";
}

}  // namespace
