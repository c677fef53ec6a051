#pragma once

// The Win32 window in this process, over fake services, read back through Win32 as a user's
// tools would see it.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/form/form_fakes.h"
#include "app/win32/connector_window.h"
#include "app/win32/control_ids.h"
#include "app/win32/form_binding.h"
#include "app/win32/message_pump.h"
#include "app/win32/win32_connector.h"
#include "app/win32/wide.h"
#include "open_box.h"

inline std::wstring WindowText(HWND w) {
  wchar_t buffer[512] = {};
  GetWindowTextW(w, buffer, 512);
  return buffer;
}

inline std::wstring ComboText(HWND combo, int index) {
  wchar_t buffer[256] = {};
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

inline std::wstring TabText(HWND tabs, int index) {
  wchar_t buffer[256] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 256;
  SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
  return buffer;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  Win32WindowTest() {
    config_.entry_points = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15", "127.0.0.16"};
    config_.excluded_entry_point = "127.0.0.12";
    config_.reference_host = "127.0.0.8";
    config_.update_server = "http://127.0.0.1:1";
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }

  ~Win32WindowTest() override {
    if (connector_ && !connector_->Closed()) PostMessageW(connector_->Window().Handle(), WM_CLOSE, 0, 0);
    if (connector_) Pump([this] { return connector_->Closed(); });
    connector_.reset();
    DrainQuit();
  }

  Win32Connector& Open() {
    static int count = 0;
    const std::wstring window_class = L"BrannowayConnectorTest." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                      std::to_wstring(++count);
    connector_ = std::make_unique<Win32Connector>(
        FormBackends{store_, launcher_, protection_, http_, echo_, config_, "connector.exe"}, window_class);
    connector_->Show();
    // Shown and through its first activation, as a user first meets it.
    Pump([this] { return IsWindowVisible(Main()) != FALSE && connector_->Window().Activated(); });
    return *connector_;
  }

  // Runs the program's own message loop until the condition holds (a generous bound, never a
  // timing check). A thread timer looks at the condition and ends the loop.
  bool Pump(const std::function<bool()>& until, std::chrono::seconds bound = std::chrono::seconds(30)) {
    static const std::function<bool()>* condition = nullptr;
    static std::chrono::steady_clock::time_point deadline;
    condition = &until;
    deadline = std::chrono::steady_clock::now() + bound;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
      if ((*condition)() || std::chrono::steady_clock::now() >= deadline) PostQuitMessage(0);
    });
    if (!until()) connector_->Pump().Run();
    KillTimer(nullptr, timer);
    DrainQuit();
    return until();
  }

  void Settle() {
    connector_->Pump().RunPending();
    RedrawWindow(Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    connector_->Pump().RunPending();
  }

  static void DrainQuit() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  // Keys as the keyboard sends them, through the system's input queue to the focused control: the
  // modifiers held down around the key. True once the system took them.
  static bool Press(WORD key, std::initializer_list<WORD> held = {}) {
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD vk, bool up) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = vk;
      in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(in);
    };
    for (WORD h : held) add(h, false);
    add(key, false);
    add(key, true);
    for (auto h = held.end(); h != held.begin();) add(*--h, true);
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
  }

  // Runs the loop until the posted keys have all been served.
  void ServeKeys() {
    Pump([] { return GetQueueStatus(QS_KEY) == 0; });
    connector_->Pump().RunPending();
  }

  HWND OpenBox() { return OpenBoxOf(Main()); }

  // Answers an open message box with OK, as a user would; returns its text, empty when none was open.
  // Call it from a Pump condition: the box runs a loop of its own.
  std::wstring AnswerBox() {
    HWND box = OpenBox();
    if (!box) return {};
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return text[0] ? text : L"(a box)";
  }

  HWND Main() { return connector_->Window().Handle(); }
  HWND Control(ControlId id) { return connector_->Window().Control(id); }
  TQorForm& Form() { return connector_->Form(); }

  // What a user's click or choice sends: the notification from the control to its page.
  void ChooseEntry(ControlId id, int index) {
    HWND combo = Control(id);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(CommandOf(id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  void ShowPage(int page) {
    HWND tabs = connector_->Window().Tabs();
    SendMessageW(tabs, TCM_SETCURSEL, page, 0);
    NMHDR header{tabs, static_cast<UINT_PTR>(kTabsCommand), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(Main(), WM_NOTIFY, kTabsCommand, reinterpret_cast<LPARAM>(&header));
  }

  DeploymentConfig config_ = BuiltInDeploymentConfig();
  MemoryStore store_;
  FakeLauncher launcher_;
  FakeProtection protection_;
  FakeHttp http_;
  FakeEcho echo_;
  std::unique_ptr<Win32Connector> connector_;
};
