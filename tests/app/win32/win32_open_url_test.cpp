// Opening an address: the shell's handler works in the system folder, and the program's own current
// folder stays where it was. The "address" here is a small program that records its working folder,
// so that the test starts no browser and sends nothing anywhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/win32/connector_window.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide.h"
#include "app/win32/win32_form_host.h"
#include "support/environment.h"
#include "support/files.h"

namespace {

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH] = {};
  return std::wstring(folder, GetCurrentDirectoryW(MAX_PATH, folder));
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(OpenUrl, TheHandlerWorksInTheSystemFolderAndOurCurrentFolderStays) {
  TempDir dir;
  const std::filesystem::path record = dir.path() / "working-folder.txt";
  ScopedEnv env;
  env.Set("CONNECTOR_WORKING_FOLDER_FILE", Utf8(record.wstring()));
  // Started from a folder of the user's: neither the program's folder nor the system folder.
  const std::wstring before = CurrentFolder();
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));

  ConnectorWindow window(L"BrannowayConnectorTest.OpenUrl." + std::to_wstring(GetCurrentProcessId()));
  MessagePump pump;
  Win32FormHost host(window, pump);
  host.OpenUrl(Utf8(std::filesystem::absolute(WORKING_FOLDER_PROBE).make_preferred().wstring()));
  const std::wstring ours = CurrentFolder();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SetCurrentDirectoryW(before.c_str());

  EXPECT_TRUE(SameFolder(ours, dir.path().wstring())) << Utf8(ours);
  ASSERT_TRUE(std::filesystem::exists(record)) << "the shell did not start the handler";
  const std::string bytes = ReadText(record);
  const std::wstring handler(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  wchar_t system[MAX_PATH] = {};
  const std::wstring system_folder(system, GetSystemDirectoryW(system, MAX_PATH));
  EXPECT_TRUE(SameFolder(handler, system_folder)) << Utf8(handler);
}

}  // namespace
