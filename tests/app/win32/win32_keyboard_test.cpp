// The window as a keyboard user meets it: where the keyboard is after the first show, after
// switching away and back and after a message box, and what Ctrl+Tab, Enter and Escape do.
#include <gtest/gtest.h>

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
// password box the user pressed Enter in.
TEST_F(KeyboardTest, AClosedMessageBoxGivesTheKeyboardBack) {
  launcher_.result = {false, "no client here", {}};
  Open();
  ChooseEntry(ControlId::cbServer, 1);
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L"secret");
  SetFocus(Control(ControlId::ePassword));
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
}

TEST_F(KeyboardTest, AControlThatIsDisabledPassesTheKeyboardOn) {
  Open();
  SetFocus(Control(ControlId::bConnect));
  connector_->Binding().Call([this] { Form().bConnect.enabled = false; });
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::bConnect)));
  EXPECT_EQ(Focus(), Control(ControlId::cbRedirectclipboard)) << NameOf(Focus(), *connector_);

  // Disabled while the user is in another program: the keyboard comes back to the next one too.
  connector_->Binding().Call([this] { Form().bConnect.enabled = true; });
  SetFocus(Control(ControlId::bConnect));
  SetForegroundWindow(OtherWindow());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == OtherWindow(); }));
  connector_->Binding().Call([this] { Form().bConnect.enabled = false; });
  SetForegroundWindow(Main());
  ASSERT_TRUE(Pump([this] { return GetActiveWindow() == Main(); }));
  EXPECT_EQ(Focus(), Control(ControlId::cbRedirectclipboard)) << NameOf(Focus(), *connector_);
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
