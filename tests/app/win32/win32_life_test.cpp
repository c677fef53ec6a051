// The window's life around the user: a log-off that is asked and then refused, the user's close, a
// profile folder outside the ANSI code page, a fault in a handler, and the hand-offs from workers.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/win32/win32_form_host.h"
#include "app/win32/wide.h"
#include "lang/lang_strings.h"
#include "app/win32/win32_ui_thread.h"
#include "support/temp_dir.h"
#include "win32_fixture.h"

namespace {

constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kLocalAppData[] = L"Local AppData";

// The user's local application-data folder moved for one test, as a profile of another name has
// it, and put back after.
class LocalAppDataMoved {
 public:
  explicit LocalAppDataMoved(const std::filesystem::path& folder) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, kLocalAppData, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      saved_.resize(size / sizeof(wchar_t) + 1);
      RegQueryValueExW(key_, kLocalAppData, nullptr, &type, reinterpret_cast<BYTE*>(saved_.data()), &size);
      saved_type_ = type;
      had_value_ = true;
    }
    const std::wstring path = folder.wstring();
    RegSetValueExW(key_, kLocalAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  }
  ~LocalAppDataMoved() {
    if (had_value_) {
      RegSetValueExW(key_, kLocalAppData, 0, saved_type_, reinterpret_cast<const BYTE*>(saved_.data()),
                     static_cast<DWORD>((wcslen(saved_.data()) + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_, kLocalAppData);
    }
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  std::vector<wchar_t> saved_;
  DWORD saved_type_ = REG_EXPAND_SZ;
  bool had_value_ = false;
};

using LifeTest = Win32WindowTest;

TEST_F(LifeTest, ALogOffThatAnotherProgramRefusesLeavesAWorkingWindow) {
  Open();
  ChooseEntry(ControlId::cbWindowSize, 7);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(std::get<std::int32_t>(store_.values.at("desktopwidth")), 1920) << "saved before the answer";

  SendMessageW(Main(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  connector_->Pump().RunPending();
  EXPECT_FALSE(connector_->Closed());
  EXPECT_TRUE(IsWindowVisible(Main()));
  ChooseEntry(ControlId::cbLang, 1);
  EXPECT_EQ(WindowText(Control(ControlId::bConnect)), L"Connect");

  // The log-off that does happen ends the window, saving the later choice too.
  store_.values.clear();
  SendMessageW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageW(Main(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(connector_->Closed());
  EXPECT_FALSE(IsWindow(Main()));
  EXPECT_EQ(std::get<std::string>(store_.values.at("language")), "en");
}

// The user's close (the close box, Alt+F4) asks first: a password that "remember" cannot keep is
// told in a box of the window, and the window then closes. The session's end asks nothing.
TEST_F(LifeTest, TheUsersCloseSaysWhatRememberCannotKeepAndTheSessionsEndDoesNot) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "a UTF-8 ANSI code page holds every password";
  for (const bool users_close : {true, false}) {
    SCOPED_TRACE(users_close ? "the user's close" : "the session's end");
    Open();
    SetWindowTextW(Control(ControlId::eUser), L"anna");
    SetWindowTextW(Control(ControlId::ePassword), L"key\U0001F511");  // no ANSI code page holds it
    SendMessageW(Control(ControlId::cbSaveCred), BM_CLICK, 0, 0);
    ASSERT_TRUE(Form().cbSaveCred.checked);
    if (users_close) {
      PostMessageW(Main(), WM_CLOSE, 0, 0);
    } else {
      PostMessageW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      PostMessageW(Main(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    }
    std::wstring box;
    ASSERT_TRUE(Pump([&] {
      if (box.empty()) box = AnswerBox();
      return connector_->Closed();
    }));
    EXPECT_EQ(box, users_close ? Wide(Str(STR_PasswordNotKept)) : L"");
    EXPECT_EQ(std::get<std::string>(store_.values.at("password_51")), "");
    EXPECT_EQ(std::get<std::string>(store_.values.at("username")), "anna");
    connector_.reset();
    DrainQuit();
    store_.values.clear();
  }
}

// A Cyrillic user name on a Western system: the profile's path has no form in the ANSI code page.
TEST_F(LifeTest, AProfileFolderOutsideTheAnsiCodePageGetsTheConnectionFile) {
  ASSERT_NE(GetACP(), 1251u) << "the point is a code page without these letters";
  TempDir dir;
  const std::filesystem::path local = dir.path() / L"Пользователь" / "AppData" / "Local";
  std::filesystem::create_directories(local);
  const LocalAppDataMoved moved(local);

  Open();
  ChooseEntry(ControlId::cbServer, 1);
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  std::wstring box;
  PostMessageW(Control(ControlId::bConnect), BM_CLICK, 0, 0);
  ASSERT_TRUE(Pump([&] {
    if (box.empty()) box = AnswerBox();
    return !launcher_.requests.empty() || (!box.empty() && !Form().Connecting());
  }));
  EXPECT_EQ(box, L"") << "Connect reported a failure";
  ASSERT_EQ(launcher_.requests.size(), 1u);
  const std::filesystem::path file = local / "QOR" / "Brannoway.rdp";
  EXPECT_EQ(launcher_.requests[0].file, file);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// The pointer over another program's window is that program's: the busy pointer shows only over
// this one.
TEST_F(LifeTest, TheBusyPointerShowsOnlyOverThisWindow) {
  Open();
  HWND other = CreateWindowExW(0, WC_STATICW, L"other", WS_POPUP | WS_VISIBLE, 0, 0, 120, 120, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  RECT main{};
  GetWindowRect(Main(), &main);
  ASSERT_GE(main.left, 120) << "the other window must not lie under this one";
  Win32FormHost host(connector_->Window(), connector_->Pump());
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
  struct Case {
    const char* where;
    POINT at;
    HCURSOR expected;
  };
  for (const Case& c : {Case{"over another window", {60, 60}, arrow},
                        Case{"over this window", {(main.left + main.right) / 2, (main.top + main.bottom) / 2}, wait}}) {
    SetCursorPos(c.at.x, c.at.y);
    SetCursor(arrow);
    host.SetBusyPointer(true);
    EXPECT_EQ(GetCursor(), c.expected) << c.where;
    host.SetBusyPointer(false);
  }
  DestroyWindow(other);
}

// An exception must not unwind through the system's code between the window procedure and the
// loop: the procedure returns, and the loop throws it in its own frame.
TEST_F(LifeTest, AnExceptionInAHandlerReachesTheMessageLoopNotTheSystem) {
  Open();
  connector_->Window().events.timer = [](UINT_PTR) { throw std::runtime_error("fault in a handler"); };
  PostMessageW(Main(), WM_TIMER, 77, 0);
  EXPECT_THROW(connector_->Pump().RunPending(), std::runtime_error);
  connector_->Window().events.timer = nullptr;
  // The window lives on, and the next message goes through as usual.
  PostMessageW(Main(), WM_TIMER, 77, 0);
  EXPECT_NO_THROW(connector_->Pump().RunPending());
  EXPECT_TRUE(IsWindow(Main()));
}

// A thousand hand-offs queued while the UI thread is busy wait behind one message and all run, in
// their order, when it comes.
TEST(Win32UiThreadQueue, HandOffsQueuedMeanwhileRunInOrderFromOneMessage) {
  std::vector<int> ran;
  int after = 0;
  Win32UiThread ui([&] { ++after; });
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) ui.Post([&ran, i] { ran.push_back(i); });
  });
  worker.join();
  int messages = 0;
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, WM_APP, 0xBFFF, PM_REMOVE)) {
    ++messages;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(messages, 1);
  ASSERT_EQ(ran.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(after, 1000);

  // The next one wakes the thread again.
  ui.Post([&ran] { ran.push_back(1000); });
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, 0xBFFF, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_EQ(ran.back(), 1000);
}

}  // namespace
