// The window as a keyboard user meets it: where the keyboard is after the first show, after
// switching away and back and after a message box, and what Ctrl+Tab, Enter and Escape do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "installed_program.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "win32_fixture.h"

namespace {

class KeyboardTest : public Win32WindowTest {
 protected:
  // Another program's window taking the foreground, as Alt+Tab does.
  HWND OtherWindow() {
    if (!other_) {
      other_ = CreateWindowExW(0, WC_STATICW, L"other", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return other_;
  }
  ~KeyboardTest() override {
    if (other_) DestroyWindow(other_);
  }

  int ActivePage() { return static_cast<int>(SendMessageW(connector_->Window().Tabs(), TCM_GETCURSEL, 0, 0)); }
  HWND Focus() { return GetFocus(); }
  // A text box's selection: where it starts and ends (the caret, when both are the same).
  std::pair<DWORD, DWORD> Selection(ControlId box) {
    DWORD from = 0, to = 0;
    SendMessageW(Control(box), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }

  HWND other_ = nullptr;
};

std::string NameOf(HWND w, const Win32Connector& c) {
  for (const ControlLayout& l : kWindowLayout) {
    if (const_cast<Win32Connector&>(c).Window().Control(l.id) == w) return std::string(l.name);
  }
  return w ? "another window" : "nothing";
}

TEST_F(KeyboardTest, TheKeyboardStartsInTheUserNameOrInThePasswordWhenOnlyTheUserNameIsRemembered) {
  struct Case {
    const char* what;
    bool remembered;
    ControlId expected;
  };
  for (const Case& c : {Case{"nothing remembered", false, ControlId::eUser},
                        Case{"the user name remembered", true, ControlId::ePassword}}) {
    if (c.remembered) store_.values = {{"save_cred", 1}, {"username", std::string("anna")}};
    Open();
    EXPECT_EQ(GetActiveWindow(), Main()) << c.what;
    EXPECT_EQ(Focus(), Control(c.expected)) << c.what << ": " << NameOf(Focus(), *connector_);
    PostMessageW(Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([this] { return connector_->Closed(); }));
    connector_.reset();
    DrainQuit();
  }
}

TEST_F(KeyboardTest, SwitchingAwayAndBackGivesTheKeyboardBackWhereItWas) {
  Open();
  SetFocus(Control(ControlId::cbWindowSize));
  SetForegroundWindow(OtherWindow());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == OtherWindow(); }));
  EXPECT_NE(Focus(), Control(ControlId::cbWindowSize));

  SetForegroundWindow(Main());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == Main(); }));
  EXPECT_EQ(Focus(), Control(ControlId::cbWindowSize)) << NameOf(Focus(), *connector_);

  // Restored from the task bar: the same.
  ShowWindow(Main(), SW_MINIMIZE);
  ShowWindow(Main(), SW_RESTORE);
  SetForegroundWindow(Main());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == Main() && !IsIconic(Main()); }));
  EXPECT_EQ(Focus(), Control(ControlId::cbWindowSize)) << NameOf(Focus(), *connector_);
}

// A client that cannot start is reported in a box; closing the box gives the keyboard back to the
// password box the user pressed Enter in, its caret where it was.
TEST_F(KeyboardTest, AClosedMessageBoxGivesTheKeyboardBack) {
  launcher_.result = {false, "no client here", {}};
  Open();
  ChooseEntry(ControlId::cbServer, 1);
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  SetFocus(Control(ControlId::ePassword));
  SendMessageW(Control(ControlId::ePassword), EM_SETSEL, 3, 3);
  ASSERT_TRUE(Press(VK_RETURN));
  // The box runs a loop of its own: the check answers it from there, as a user would.
  HWND box = nullptr;
  bool box_was_active = false;
  ASSERT_TRUE(Pump([&] {
    if (!box && (box = OpenBox()) != nullptr) {
      box_was_active = GetActiveWindow() == box;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return box && !IsWindow(box) && GetActiveWindow() == Main();
  }));
  EXPECT_TRUE(box_was_active);
  EXPECT_EQ(Focus(), Control(ControlId::ePassword)) << NameOf(Focus(), *connector_);
  EXPECT_EQ(Selection(ControlId::ePassword), (std::pair<DWORD, DWORD>{3, 3})) << "the box's end selected the text";
}

// A control that is disabled with the keyboard in it keeps the keyboard waiting on the main window,
// where a key changes nothing, and gets it back when it is enabled again: the user's next Space,
// meant for Connect, never ticks the check box after it.
TEST_F(KeyboardTest, AControlThatIsDisabledGetsTheKeyboardBackWhenEnabled) {
  for (const std::string& host : config_.entry_points) echo_.rtt[host] = 5;
  Open();
  // A Connect that the Space started by mistake would go through, measuring first.
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  const auto set_connect = [this](bool enabled) { connector_->Binding().Call([&] { Form().bConnect.enabled = enabled; }); };
  const bool clipboard = Form().cbRedirectclipboard.checked;
  SetFocus(Control(ControlId::bConnect));
  set_connect(false);
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::bConnect)));
  EXPECT_EQ(Focus(), Main()) << NameOf(Focus(), *connector_);
  ASSERT_TRUE(Press(VK_SPACE));
  ServeKeys();
  EXPECT_EQ(Form().cbRedirectclipboard.checked, clipboard);
  EXPECT_EQ(SendMessageW(Control(ControlId::cbRedirectclipboard), BM_GETCHECK, 0, 0) == BST_CHECKED, clipboard);
  EXPECT_FALSE(Form().Connecting()) << "the Space started a Connect";
  EXPECT_TRUE(launcher_.requests.empty());
  set_connect(true);
  EXPECT_EQ(Focus(), Control(ControlId::bConnect)) << NameOf(Focus(), *connector_);

  // Disabled while the user is in another program: the keyboard waits there on return too.
  SetForegroundWindow(OtherWindow());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == OtherWindow(); }));
  set_connect(false);
  SetForegroundWindow(Main());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == Main(); }));
  EXPECT_EQ(Focus(), Main()) << NameOf(Focus(), *connector_);
  set_connect(true);
  EXPECT_EQ(Focus(), Control(ControlId::bConnect)) << NameOf(Focus(), *connector_);

  // A Tab meanwhile takes the keyboard on; the enabled button then does not take it back.
  set_connect(false);
  ASSERT_TRUE(Press(VK_TAB));
  ServeKeys();
  HWND moved_to = Focus();
  EXPECT_TRUE(moved_to && IsChild(Main(), moved_to)) << NameOf(moved_to, *connector_);
  set_connect(true);
  EXPECT_EQ(Focus(), moved_to) << NameOf(Focus(), *connector_);
}

// The fault as a user met it: Connect with the automatic choice disables itself while it pings;
// the next Space connects again instead of flipping the clipboard redirection.
TEST_F(KeyboardTest, SpaceAfterAnAutomaticConnectConnectsAgain) {
  for (const std::string& host : config_.entry_points) echo_.rtt[host] = 5;
  Open();
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  ASSERT_EQ(SendMessageW(Control(ControlId::cbServer), CB_GETCURSEL, 0, 0), 0) << "the automatic choice";
  const bool clipboard = Form().cbRedirectclipboard.checked;
  SetFocus(Control(ControlId::bConnect));
  for (std::size_t connects = 1; connects <= 2; ++connects) {
    ASSERT_TRUE(Press(VK_SPACE));
    ASSERT_TRUE(Pump([&] { return launcher_.requests.size() == connects && IsWindowEnabled(Control(ControlId::bConnect)); }))
        << "connect " << connects;
    ServeKeys();
    EXPECT_EQ(Focus(), Control(ControlId::bConnect)) << NameOf(Focus(), *connector_);
    // One Space, one Connect, over: none still choosing its host, which would start a client later
    // (the diagnostics may be measuring meanwhile, for themselves).
    EXPECT_FALSE(Form().Connecting()) << "connect " << connects;
    EXPECT_TRUE(Form().bConnect.enabled) << "connect " << connects;
    EXPECT_TRUE(IsWindowEnabled(Control(ControlId::bConnect))) << "connect " << connects;
    EXPECT_EQ(launcher_.requests.size(), connects);
  }
  EXPECT_EQ(Form().cbRedirectclipboard.checked, clipboard);
}

// Escape in the user-name or password box counts as a key press there (the red label goes back to
// the text colour) and does nothing else.
TEST_F(KeyboardTest, EscapeInATextBoxTakesTheRedOffItsLabelAndNothingElse) {
  struct Case {
    ControlId box;
    ControlId label;
    TLabel TQorForm::*state;
  };
  for (const Case& c : {Case{ControlId::eUser, ControlId::lUser, &TQorForm::lUser},
                        Case{ControlId::ePassword, ControlId::lPassword, &TQorForm::lPassword}}) {
    Open();
    connector_->Binding().Call([&] { (Form().*c.state).font_color = kColorRed; });
    SetFocus(Control(c.box));
    ASSERT_TRUE(Press(VK_ESCAPE));
    ServeKeys();
    EXPECT_EQ((Form().*c.state).font_color, kColorBlack) << LayoutOf(c.label).name;
    EXPECT_EQ(Focus(), Control(c.box));
    EXPECT_FALSE(connector_->Closed());
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_EQ(WindowText(Control(c.box)), L"") << "no character typed";
    EXPECT_TRUE(launcher_.requests.empty());
    PostMessageW(Main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([this] { return connector_->Closed(); }));
    connector_.reset();
    DrainQuit();
  }
}

TEST_F(KeyboardTest, AMissingUserNameTakesTheKeyboardToItsBox) {
  Open();
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  SetFocus(Control(ControlId::bConnect));
  ASSERT_TRUE(Press(VK_RETURN));
  ASSERT_TRUE(Pump([this] { return Form().lUser.font_color == kColorRed; }));
  EXPECT_EQ(Focus(), Control(ControlId::eUser)) << NameOf(Focus(), *connector_);
  EXPECT_TRUE(IsWindowEnabled(Control(ControlId::bConnect)));
  EXPECT_TRUE(launcher_.requests.empty());
}

// Auto-connect shows only its panel until Connect ends; a password that was not remembered then
// has the keyboard waiting in its box.
TEST_F(KeyboardTest, AnAutoConnectMissingThePasswordLeavesTheKeyboardInItsBox) {
  store_.values = {{"auto_connect", 1}, {"save_cred", 1}, {"username", std::string("anna")}};
  Open();
  ASSERT_TRUE(Pump([this] { return Form().lPassword.font_color == kColorRed && connector_->Window().PagesVisible(); }));
  EXPECT_EQ(Focus(), Control(ControlId::ePassword)) << NameOf(Focus(), *connector_);
  EXPECT_TRUE(launcher_.requests.empty());
}

TEST_F(KeyboardTest, CtrlTabAndCtrlShiftTabSwitchPages) {
  Open();
  struct Step {
    std::initializer_list<WORD> held;
    int page;
  };
  const Step steps[] = {{{VK_CONTROL}, 1}, {{VK_CONTROL}, 2}, {{VK_CONTROL}, 0},
                        {{VK_CONTROL, VK_SHIFT}, 2}, {{VK_CONTROL, VK_SHIFT}, 1}};
  for (const Step& s : steps) {
    ASSERT_TRUE(Press(VK_TAB, s.held));
    ASSERT_TRUE(Pump([&] { return ActivePage() == s.page; })) << "to page " << s.page;
    EXPECT_EQ(static_cast<int>(Form().PageControl1.active_page.get()), s.page);
    EXPECT_TRUE(IsWindowVisible(connector_->Window().Page(s.page)));
    // The keyboard goes along to the page shown.
    EXPECT_TRUE(IsChild(connector_->Window().Page(s.page), Focus())) << "page " << s.page << ": " << NameOf(Focus(), *connector_);
  }
  // The plain Tab key still walks the controls.
  SetFocus(Control(ControlId::cbColor));
  ASSERT_TRUE(Press(VK_TAB));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::cbKeys); }));
  EXPECT_EQ(ActivePage(), 1);
}

// Enter with a list, a check box, the log or the chart focused on the other pages presses nothing,
// though a Connect would go through.
TEST_F(KeyboardTest, EnterOnTheOtherPagesAwayFromAButtonPressesNothing) {
  Open();
  ChooseEntry(ControlId::cbServer, 1);
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  // The diagnostics start by themselves 1.5 s after the show; once they run, an Enter that pressed
  // their button would stop them.
  ASSERT_TRUE(Pump([this] { return Form().bDiag.tag == 1 && Form().bDiag.enabled; }));
  const int diag_running = Form().bDiag.tag;
  struct Case {
    int page;
    ControlId at;
  };
  for (const Case& c : {Case{1, ControlId::cbColor}, Case{1, ControlId::cbKeys}, Case{1, ControlId::cbCompression},
                        Case{2, ControlId::mDiag}, Case{2, ControlId::cbDiagChart}, Case{2, ControlId::chDiag}}) {
    ShowPage(c.page);
    if (c.at == ControlId::chDiag) connector_->Binding().Call([this] { Form().cbDiagChart.checked = true; Form().cbDiagChartClick(); });
    SetFocus(Control(c.at));
    ASSERT_EQ(Focus(), Control(c.at)) << LayoutOf(c.at).name;
    const LRESULT checked = SendMessageW(Control(c.at), BM_GETCHECK, 0, 0);
    ASSERT_TRUE(Press(VK_RETURN));
    ServeKeys();
    connector_->Pump().RunPending();
    EXPECT_TRUE(launcher_.requests.empty()) << LayoutOf(c.at).name << ": Enter pressed Connect";
    // A press would stop them, or start them again: either way the button waits meanwhile.
    EXPECT_EQ(Form().bDiag.tag, diag_running) << LayoutOf(c.at).name << ": Enter pressed the diagnostics' button";
    EXPECT_TRUE(Form().bDiag.enabled) << LayoutOf(c.at).name << ": Enter pressed the diagnostics' button";
    EXPECT_EQ(SendMessageW(Control(c.at), BM_GETCHECK, 0, 0), checked) << LayoutOf(c.at).name;
    EXPECT_EQ(ActivePage(), c.page) << LayoutOf(c.at).name;
  }
  // The same Enter on the Connect page's default button does connect.
  ShowPage(0);
  SetFocus(Control(ControlId::ePassword));
  ASSERT_TRUE(Press(VK_RETURN));
  EXPECT_TRUE(Pump([this] { return launcher_.requests.size() == 1; }));
}

TEST_F(KeyboardTest, CtrlPageDownAndCtrlPageUpSwitchPages) {
  Open();
  const std::pair<WORD, int> steps[] = {{VK_NEXT, 1}, {VK_NEXT, 2}, {VK_NEXT, 0}, {VK_PRIOR, 2}, {VK_PRIOR, 1}};
  for (const auto& [key, page] : steps) {
    ASSERT_TRUE(Press(key, {VK_CONTROL}));
    ASSERT_TRUE(Pump([&] { return ActivePage() == page; })) << "to page " << page;
    EXPECT_EQ(static_cast<int>(Form().PageControl1.active_page.get()), page);
    EXPECT_TRUE(IsChild(connector_->Window().Page(page), Focus())) << "page " << page << ": " << NameOf(Focus(), *connector_);
  }
}

// Arrow keys move between the controls of a page, as in a dialog. As a dialog gives the keyboard
// back: a return to the window finds a text box's caret and selection as they were, so typing goes
// on where it stopped; Tab and Shift+Tab into a text box select its text, so typing replaces it.
TEST_F(KeyboardTest, ArrowKeysAndTabSelectATextBoxsTextAndAReturnKeepsItsCaret) {
  Open();
  SetFocus(Control(ControlId::cbSaveCred));
  ASSERT_TRUE(Press(VK_DOWN));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::cbAutoConnect); })) << NameOf(Focus(), *connector_);
  ASSERT_TRUE(Press(VK_UP));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::cbSaveCred); })) << NameOf(Focus(), *connector_);
  EXPECT_EQ(SendMessageW(Control(ControlId::cbSaveCred), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  for (const auto& [box, from, to] : {std::tuple{ControlId::eUser, 2u, 2u}, std::tuple{ControlId::ePassword, 1u, 4u}}) {
    SetFocus(Control(box));
    SendMessageW(Control(box), EM_SETSEL, from, to);
    SetForegroundWindow(OtherWindow());
    ASSERT_TRUE(Pump([this] { return GetActiveWindow() == OtherWindow(); }));
    SetForegroundWindow(Main());
    ASSERT_TRUE(Pump([this] { return GetActiveWindow() == Main(); }));
    ASSERT_EQ(Focus(), Control(box)) << LayoutOf(box).name;
    EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{from, to})) << LayoutOf(box).name;
  }

  // The password box has the keyboard: Shift+Tab, then Tab.
  ASSERT_TRUE(Press(VK_TAB, {VK_SHIFT}));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::eUser); })) << NameOf(Focus(), *connector_);
  EXPECT_EQ(Selection(ControlId::eUser), (std::pair<DWORD, DWORD>{0, 4}));
  ASSERT_TRUE(Press(VK_TAB));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::ePassword); })) << NameOf(Focus(), *connector_);
  EXPECT_EQ(Selection(ControlId::ePassword), (std::pair<DWORD, DWORD>{0, 6}));
}

TEST_F(KeyboardTest, EnterPressesTheFocusedButtonAndEscapeDoesNothing) {
  Open();
  // The start-up diagnostics run first, so the button then stops them.
  ASSERT_TRUE(Pump([this] { return Form().bDiag.tag == 1 && Form().bDiag.enabled; }));
  ShowPage(2);
  SetFocus(Control(ControlId::bDiag));
  ASSERT_TRUE(Press(VK_RETURN));
  ASSERT_TRUE(Pump([this] { return Form().bDiag.tag == 0; }));
  EXPECT_TRUE(launcher_.requests.empty()) << "Enter pressed Connect instead";

  Form().mDiag.Append("a line to copy");
  connector_->Binding().Sync();
  SetFocus(Control(ControlId::bDiagCopy));
  ASSERT_TRUE(Press(VK_RETURN));
  std::wstring copied;
  ASSERT_TRUE(Pump([&] {
    if (!OpenClipboard(Main())) return false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      copied = static_cast<const wchar_t*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return copied.find(L"a line to copy") != std::wstring::npos;
  }));

  // Tab leaves the log, a box of many lines, for the next control.
  SetFocus(Control(ControlId::mDiag));
  ASSERT_TRUE(Press(VK_TAB));
  ASSERT_TRUE(Pump([&] { return Focus() == Control(ControlId::bDiag); }));

  // Escape closes nothing and presses nothing, in the log (which asks its parent to close) or on a
  // button; the Ctrl+Tab after it shows it was served.
  for (ControlId at : {ControlId::mDiag, ControlId::bDiagCopy}) {
    ShowPage(2);
    SetFocus(Control(at));
    ASSERT_TRUE(Press(VK_ESCAPE));
    ASSERT_TRUE(Press(VK_TAB, {VK_CONTROL}));
    ASSERT_TRUE(Pump([&] { return ActivePage() == 0; }));
    EXPECT_TRUE(IsWindow(connector_->Window().Page(2))) << LayoutOf(at).name;
    EXPECT_TRUE(IsWindow(Control(ControlId::mDiag))) << LayoutOf(at).name;
    EXPECT_FALSE(connector_->Closed());
    EXPECT_TRUE(IsWindowVisible(Main()));
  }
  EXPECT_TRUE(launcher_.requests.empty());
}

}  // namespace

namespace {

// The X server's own keyboard and mouse (xdotool), reached from this Wine process; absent off Wine.
class XInput {
 public:
  XInput() {
    using UnixName = char*(CDECL*)(const wchar_t*);
    using DosName = wchar_t*(CDECL*)(const char*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    unix_name_ = reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    const auto dos_name = reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!unix_name_ || !dos_name) return;
    wchar_t* tool = dos_name("/usr/bin/xdotool");
    available_ = tool && std::filesystem::exists(tool);
    if (tool) HeapFree(GetProcessHeap(), 0, tool);
  }
  bool Available() const { return available_; }

  // Runs `xdotool <args>` and waits for it to end; true when it succeeded.
  bool Run(const std::string& args) {
    const std::filesystem::path done = dir_.path() / ("done-" + std::to_string(++runs_));
    char* unix_done = unix_name_(done.c_str());
    if (!unix_done) return false;
    const std::string marker = unix_done;
    HeapFree(GetProcessHeap(), 0, unix_done);
    std::wstring command = Wide("/bin/sh -c \"xdotool " + args + " >/dev/null 2>&1; echo $? > '" + marker + "'\"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // A program of the host system: Wine starts it, but its handle tells nothing of its end.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!InstalledProgram::Wait([&] { return std::filesystem::exists(done) && std::filesystem::file_size(done) > 0; },
                                std::chrono::seconds(30))) {
      return false;
    }
    return ReadText(done).rfind("0", 0) == 0;
  }
  bool ClickAt(POINT at) { return Run("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"); }

 private:
  char*(CDECL* unix_name_)(const wchar_t*) = nullptr;
  bool available_ = false;
  TempDir dir_;
  int runs_ = 0;
};

std::wstring TextOfOther(HWND w) {
  wchar_t buffer[256] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 10000, &ignored);
  return buffer;
}

std::pair<DWORD, DWORD> SelectionOfOther(HWND box) {
  DWORD_PTR sel = 0;
  SendMessageTimeoutW(box, EM_GETSEL, 0, 0, SMTO_NORMAL, 10000, &sel);
  return {LOWORD(sel), HIWORD(sel)};
}

HWND FocusOf(HWND top) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) ? info.hwndFocus : nullptr;
}

POINT CentreOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The middle of the title bar, as the window itself tells where it is.
POINT TitleBarOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  const LONG x = (r.left + r.right) / 2;
  LONG first = -1, last = -1;
  for (LONG y = r.top; y < r.bottom && (first < 0 || last == y - 1); ++y) {
    DWORD_PTR hit = HTNOWHERE;
    SendMessageTimeoutW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &hit);
    if (hit != HTCAPTION) continue;
    if (first < 0) first = y;
    last = y;
  }
  return {x, first < 0 ? r.top : (first + last) / 2};
}

// The shipped program under the X server's keyboard and mouse, as a user meets it: typing, a click
// on another program's window, a click on the connector's title bar to come back, typing on. What
// was typed before is kept whole, in the user name and in the password; Tab and Shift+Tab into a
// box still select its text.
TEST(RealKeyboardTest, TypingGoesOnWholeAfterASwitchToAnotherWindowAndTabStillSelects) {
  XInput x;
  if (!x.Available()) GTEST_SKIP() << "needs Wine and the X server's xdotool";
  // The pointer goes back where it was, so the later tests meet the screen as before.
  struct PointerBack {
    XInput& x;
    POINT at{};
    ~PointerBack() { x.Run("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y)); }
  } pointer_back{x};
  GetCursorPos(&pointer_back.at);
  InstalledProgram program;
  ASSERT_TRUE(program.Start()) << GetLastError();
  HWND main = program.Window();
  ASSERT_NE(main, nullptr);
  const auto control = [main](ControlId id) {
    return GetDlgItem(GetDlgItem(main, kFirstPageCommand + static_cast<int>(LayoutOf(id).page)), CommandOf(id));
  };
  // Another program's window, away from the connector's, which stands in the middle of the screen.
  WNDCLASSW other_class{};
  other_class.lpfnWndProc = DefWindowProcW;
  other_class.hInstance = GetModuleHandleW(nullptr);
  other_class.lpszClassName = L"BrannowayTestAnotherProgram";
  RegisterClassW(&other_class);
  HWND other = CreateWindowExW(0, other_class.lpszClassName, L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                               10, 240, 100, nullptr, nullptr, other_class.hInstance, nullptr);
  ASSERT_NE(other, nullptr);

  struct Case {
    ControlId box;
    const char* before;
    const char* after;
    const wchar_t* whole;
  };
  for (const Case& c : {Case{ControlId::eUser, "ali", "ce", L"alice"}, Case{ControlId::ePassword, "sec", "ret", L"secret"}}) {
    SCOPED_TRACE(LayoutOf(c.box).name);
    HWND box = control(c.box);
    ASSERT_TRUE(x.ClickAt(CentreOf(box)));
    ASSERT_TRUE(InstalledProgram::Wait([&] { return GetForegroundWindow() == main && FocusOf(main) == box; }));
    ASSERT_TRUE(x.Run(std::string("type --delay 30 ") + c.before));
    ASSERT_TRUE(InstalledProgram::Wait([&] { return TextOfOther(box) == Wide(c.before); })) << Utf8(TextOfOther(box));

    ASSERT_TRUE(x.ClickAt(CentreOf(other)));
    ASSERT_TRUE(InstalledProgram::Wait([&] { return GetForegroundWindow() == other; }));
    ASSERT_TRUE(x.ClickAt(TitleBarOf(main)));
    ASSERT_TRUE(InstalledProgram::Wait([&] { return GetForegroundWindow() == main && FocusOf(main) == box; }));

    ASSERT_TRUE(x.Run(std::string("type --delay 30 ") + c.after));
    const std::wstring after = Wide(c.after);
    ASSERT_TRUE(InstalledProgram::Wait([&] {
      const std::wstring text = TextOfOther(box);
      return text.size() >= after.size() && text.compare(text.size() - after.size(), after.size(), after) == 0;
    })) << Utf8(TextOfOther(box));
    EXPECT_EQ(TextOfOther(box), c.whole) << "the return to the window replaced what was typed before";
  }

  // The keyboard is in the password box: Shift+Tab, then Tab.
  ASSERT_TRUE(x.Run("key shift+Tab"));
  ASSERT_TRUE(InstalledProgram::Wait([&] { return FocusOf(main) == control(ControlId::eUser); }));
  EXPECT_EQ(SelectionOfOther(control(ControlId::eUser)), (std::pair<DWORD, DWORD>{0, 5}));
  ASSERT_TRUE(x.Run("key Tab"));
  ASSERT_TRUE(InstalledProgram::Wait([&] { return FocusOf(main) == control(ControlId::ePassword); }));
  EXPECT_EQ(SelectionOfOther(control(ControlId::ePassword)), (std::pair<DWORD, DWORD>{0, 6}));

  DestroyWindow(other);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitExit(), 0u);
}

}  // namespace
