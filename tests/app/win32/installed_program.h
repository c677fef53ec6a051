#pragma once

// The shipped program installed in a folder of its own with a loopback configuration, started as
// a user starts it, and watched from outside as a user's tools see it. The user's settings key is
// removed before and after.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

class InstalledProgram {
 public:
  InstalledProgram() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(CONNECTOR_EXE, Executable());
    WriteText(folder_ / "connector.json", R"({
      "entry_points": ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "localhost"],
      "excluded_entry_point": "127.0.0.2",
      "reference_host": "127.0.0.8",
      "update_server": "http://127.0.0.1:1"
    })");
  }
  ~InstalledProgram() {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 9);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  }
  InstalledProgram(const InstalledProgram&) = delete;
  InstalledProgram& operator=(const InstalledProgram&) = delete;

  std::filesystem::path Executable() const { return folder_ / "brannoway-connector.exe"; }

  bool Start() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + Executable().wstring() + L"\"";
    return CreateProcessW(Executable().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder_.c_str(), &si, &pi_) != FALSE;
  }

  DWORD Id() const { return pi_.dwProcessId; }

  // Its main window once shown, or null.
  HWND Window(std::chrono::seconds bound = std::chrono::seconds(60)) const {
    HWND found = nullptr;
    Wait([&] { return (found = TopLevel([](HWND w) { return ClassStarts(w, L"BrannowayConnector.brc-"); })) != nullptr; },
         bound);
    return found;
  }

  // A message box it shows without an owner, or null.
  HWND OwnerlessBox(std::chrono::seconds bound = std::chrono::seconds(60)) const {
    HWND found = nullptr;
    Wait([&] {
      return (found = TopLevel([](HWND w) { return ClassStarts(w, L"#32770") && !GetWindow(w, GW_OWNER); })) != nullptr;
    }, bound);
    return found;
  }

  // The exit code once it has ended, or STILL_ACTIVE.
  DWORD WaitExit(std::chrono::seconds bound = std::chrono::seconds(60)) const {
    WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(std::chrono::milliseconds(bound).count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

  static bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Polls until the condition holds (a generous bound, never a timing check), serving this
  // thread's own windows meanwhile.
  static bool Wait(const std::function<bool()>& pred, std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return pred();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg{};
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return true;
  }

 private:
  static constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Brannoway Remote Connector";

  static bool ClassStarts(HWND w, const wchar_t* prefix) {
    wchar_t cls[128] = {};
    GetClassNameW(w, cls, 128);
    return std::wstring(cls).rfind(prefix, 0) == 0;
  }

  // A visible top-level window of this process for which `match` holds.
  HWND TopLevel(const std::function<bool(HWND)>& match) const {
    struct Search {
      DWORD pid;
      const std::function<bool(HWND)>& match;
      HWND found;
    } search{pi_.dwProcessId, match, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner != s->pid || !IsWindowVisible(w) || !s->match(w)) return TRUE;
          s->found = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_.path() / "Brannoway Connector";
  PROCESS_INFORMATION pi_{};
};
