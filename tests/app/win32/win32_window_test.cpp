/*
 * Tests of the connector's Win32 window, opened through the fixture and driven the way the system
 * would drive it: messages such as BM_CLICK, WM_CHAR, WM_DPICHANGED and WM_CONTEXTMENU go to real
 * controls. Each test then reads back two things: what the controls show (text, styles, geometry,
 * fonts, selection) and what reached the form and the settings objects. Language checks compare
 * every translated control against the table for that language. Separate tests cover a refused
 * window creation through a CBT hook, the UI-thread hand-off queue before and after shut-down, and
 * screen captures of every page in both languages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <vector>

#include "app/win32/dpi.h"
#include "app/form/window_sizes.h"
#include "common/system_error.h"
#include "lang/lang_strings.h"
#include "app/win32/win32_ui_thread.h"
#include "screen_capture.h"
#include "win32_fixture.h"

namespace {

// Pairs a control with the language-table key whose text it must show, so ExpectTextsOf can check
// every translated control in one loop.
struct TextPlace {
  ControlId id;
  LangText text;
};

// Controls whose text comes from the language table.
constexpr TextPlace kTranslated[] = {
    {ControlId::lUser, STR_User},
    {ControlId::lPassword, STR_Password},
    {ControlId::lServer, STR_Server},
    {ControlId::lWindowSize, STR_WindowSize},
    {ControlId::cbSaveCred, STR_cbSaveCred},
    {ControlId::cbAutoConnect, STR_cbAutoConnect},
    {ControlId::bConnect, STR_Connect},
    {ControlId::cbRedirectclipboard, STR_cbRedirectclipboard},
    {ControlId::cbRedirectprinters, STR_cbRedirectprinters},
    {ControlId::lColor, STR_lColor},
    {ControlId::lKeys, STR_lKeys},
    {ControlId::cbDisplayconnectionbar, STR_cbDisplayconnectionbar},
    {ControlId::cbAllow_font_smoothing, STR_cbAllow_font_smoothing},
    {ControlId::cbBitmapcachepersistenable, STR_cbBitmapcachepersistenable},
    {ControlId::cbCompression, STR_cbCompression},
    {ControlId::bDiagCopy, STR_DiagCopy},
    {ControlId::cbDiagChart, STR_cbDiagChart},
};
// Tab captions in tab order; ExpectTextsOf indexes this by tab position, so the order must match
// the tab control's.
constexpr LangText kTabTexts[] = {STR_tabConnect, STR_tabSettings, STR_tabDiag};

// Checked is true only for BST_CHECKED, so an indeterminate box counts as unchecked; Selected
// returns CB_ERR (-1) when a list has no selection.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
int Selected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
LONG Style(HWND w) { return GetWindowLongW(w, GWL_STYLE); }

// Converts each table text to UTF-16 and compares it with the control's window text, so a failure
// names both the control and the language.
void ExpectTextsOf(Win32Connector& c, std::string_view lang) {
  const LangTable table = LangStringsFor(lang);
  for (const TextPlace& p : kTranslated) {
    EXPECT_EQ(WindowText(c.Window().Control(p.id)), Wide(table[p.text])) << LayoutOf(p.id).name << " in " << lang;
  }
  // The bound 3 is the number of tabs and the size of kTabTexts.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TabText(c.Window().Tabs(), i), Wide(table[kTabTexts[i]])) << "tab " << i;
  EXPECT_EQ(ComboText(c.Window().Control(ControlId::cbServer), 0), Wide(table[STR_cbServer_Auto]));
  EXPECT_EQ(ComboText(c.Window().Control(ControlId::cbWindowSize), 0), Wide(table[STR_FullScreen]));
  // Besides the first entries, one entry deeper in each of these lists also comes from the table
  // and must follow the language.
  EXPECT_EQ(ComboText(c.Window().Control(ControlId::cbColor), 3), Wide(table[STR_cbColor_32]));
  EXPECT_EQ(ComboText(c.Window().Control(ControlId::cbKeys), 1), Wide(table[STR_cbKeys_2]));
}

// Writes the window as the screen shows it into a 24-bit BMP; returns how many colours it has.
std::size_t Screenshot(HWND window, const std::filesystem::path& file) {
  // The colour count lets a caller tell a drawn page from a blank capture without comparing
  // images.
  const ScreenCapture shot = CaptureScreenOf(window);
  shot.SaveBmp(file);
  return shot.Colours().size();
}

TEST_F(Win32WindowTest, OpensInTheFirstStartState) {
  Win32Connector& c = Open();
  const std::wstring caption = WindowText(Main());
  // rfind with position 0 can only match at the start, so this checks that the caption begins with
  // the product prefix.
  EXPECT_EQ(caption.rfind(L"Brannoway Remote Connector v", 0), 0u) << Utf8(caption);

  // Lists: automatic entry point, full screen, 16 bit, keys in full screen only, Russian.
  EXPECT_EQ(SendMessageW(Control(ControlId::cbServer), CB_GETCOUNT, 0, 0), 7);
  // Entry 0 is the automatic choice, so the first fixed address sits at index 1.
  EXPECT_EQ(ComboText(Control(ControlId::cbServer), 1), L"127.0.0.11");
  EXPECT_EQ(Selected(Control(ControlId::cbServer)), 0);
  // One entry per kWindowSizes element; index 7 is the 1920x1080 entry that
  // UserChoicesReachTheLogic picks too.
  EXPECT_EQ(SendMessageW(Control(ControlId::cbWindowSize), CB_GETCOUNT, 0, 0), static_cast<LRESULT>(kWindowSizes.size()));
  EXPECT_EQ(ComboText(Control(ControlId::cbWindowSize), 7), L"1920x1080");
  EXPECT_EQ(Selected(Control(ControlId::cbWindowSize)), 0);
  EXPECT_EQ(Selected(Control(ControlId::cbColor)), 1);
  EXPECT_EQ(Selected(Control(ControlId::cbKeys)), 2);
  EXPECT_EQ(Selected(Control(ControlId::cbLang)), 0);
  EXPECT_EQ(ComboText(Control(ControlId::cbLang), 0), L"Русский");
  ExpectTextsOf(c, kLangRu);

  // Six options start checked, while the two credential-related boxes below start unchecked.
  for (ControlId id : {ControlId::cbRedirectclipboard, ControlId::cbRedirectprinters, ControlId::cbDisplayconnectionbar,
                       ControlId::cbAllow_font_smoothing, ControlId::cbBitmapcachepersistenable, ControlId::cbCompression}) {
    EXPECT_TRUE(Checked(Control(id))) << LayoutOf(id).name;
  }
  EXPECT_FALSE(Checked(Control(ControlId::cbSaveCred)));
  EXPECT_FALSE(Checked(Control(ControlId::cbAutoConnect)));
  EXPECT_EQ(WindowText(Control(ControlId::eUser)), L"");
  EXPECT_EQ(WindowText(Control(ControlId::ePassword)), L"");

  // The kinds of control the user meets.
  EXPECT_NE(Style(Control(ControlId::ePassword)) & ES_PASSWORD, 0);
  // EM_GETPASSWORDCHAR returns the character the edit shows in place of each typed one.
  EXPECT_EQ(SendMessageW(Control(ControlId::ePassword), EM_GETPASSWORDCHAR, 0, 0), L'*');
  const LONG memo = Style(Control(ControlId::mDiag));
  EXPECT_NE(memo & ES_READONLY, 0);
  EXPECT_NE(memo & ES_MULTILINE, 0);
  EXPECT_NE(memo & WS_HSCROLL, 0);
  EXPECT_NE(memo & WS_VSCROLL, 0);
  EXPECT_EQ(WindowText(Control(ControlId::mDiag)), L"");
  // The low two style bits hold the combo kind (simple 1, drop-down 2, drop-down list 3), and a
  // button's kind sits in the low four bits.
  EXPECT_EQ(Style(Control(ControlId::cbServer)) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(Style(Control(ControlId::bConnect)) & 0xF, BS_DEFPUSHBUTTON);
  // The version label exists, hidden and disabled, with a text beginning " v".
  EXPECT_FALSE(IsWindowVisible(Control(ControlId::lVersion)));
  EXPECT_FALSE(IsWindowEnabled(Control(ControlId::lVersion)));
  EXPECT_EQ(WindowText(Control(ControlId::lVersion)).rfind(L" v", 0), 0u);

  // A single border with the system menu and the minimise box only.
  const LONG frame = Style(Main());
  // A fixed-size window: system menu and minimise box, no maximise box, no sizing border.
  EXPECT_NE(frame & WS_SYSMENU, 0);
  EXPECT_NE(frame & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(frame & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(frame & WS_THICKFRAME, 0);
  // Three tabs with the first selected, and only its page visible.
  EXPECT_EQ(SendMessageW(c.Window().Tabs(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(c.Window().Tabs(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowVisible(c.Window().Page(0)));
  EXPECT_FALSE(IsWindowVisible(c.Window().Page(1)));

  // Centred on its monitor's work area.
  RECT r{};
  GetWindowRect(Main(), &r);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(Main(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Comparing sums, which are twice the centres, avoids halving; the tolerance of 1 allows for
  // odd-pixel rounding. For example, a work area from 0 to 1920 and a window from 460 to 1460 both
  // sum to 1920.
  EXPECT_NEAR(r.left + r.right, monitor.rcWork.left + monitor.rcWork.right, 1);
  EXPECT_NEAR(r.top + r.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 1);
}

TEST_F(Win32WindowTest, EveryControlStandsWhereTheLayoutPutsItScaledToTheScreen) {
  Win32Connector& c = Open();
  // Expected sizes come from the window's own DPI, so the test holds on any monitor scaling.
  const UINT dpi = DpiOfWindow(Main());
  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, Scale(kClientWidth, dpi));
  EXPECT_EQ(client.bottom, Scale(kClientHeight, dpi));
  for (const ControlLayout& l : kWindowLayout) {
    HWND w = c.Window().Control(l.id);
    // Each control's parent is its layout page, and that page finds it again by its command id.
    EXPECT_EQ(GetParent(w), c.Window().Page(static_cast<int>(l.page))) << l.name;
    EXPECT_EQ(GetDlgItem(c.Window().Page(static_cast<int>(l.page)), CommandOf(l.id)), w) << l.name;
    RECT r{};
    GetWindowRect(w, &r);
    // Passing the RECT as two POINTs turns screen coordinates into the parent's client
    // coordinates.
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Scale(l.left, dpi)) << l.name;
    EXPECT_EQ(r.top, Scale(l.top, dpi)) << l.name;
    // Width is left unchecked for labels and check boxes; height is left unchecked for combo
    // boxes, whose field height the system sets from the font.
    if (l.kind != ControlKind::Label && l.kind != ControlKind::CheckBox) EXPECT_EQ(r.right - r.left, Scale(l.width, dpi)) << l.name;
    if (l.kind != ControlKind::ComboBox) EXPECT_EQ(r.bottom - r.top, Scale(l.height, dpi)) << l.name;
    // Tahoma 8 point (or the message font where Tahoma is missing); the user name in bold.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font, &font);
    // A negative lfHeight means the character height in pixels, which must equal the scaled pixel
    // height.
    EXPECT_EQ(font.lfHeight, -Scale(kFontPixelHeight, dpi)) << l.name;
    EXPECT_EQ(font.lfWeight, l.id == ControlId::eUser ? FW_BOLD : FW_NORMAL) << l.name;
  }
  // Keyboard order on the first page follows the layout's tab order.
  std::vector<ControlId> order;
  // The walk starts at the first tab stop and stops when it wraps back to it; the cap of 20 ends
  // it if the cycle never returns.
  HWND first = GetNextDlgTabItem(c.Window().Page(0), nullptr, FALSE);
  for (HWND w = first; w && order.size() < 20;) {
    // Subtracting kFirstControlCommand turns a command id back into a ControlId.
    order.push_back(static_cast<ControlId>(GetDlgCtrlID(w) - kFirstControlCommand));
    w = GetNextDlgTabItem(c.Window().Page(0), w, FALSE);
    if (w == first) break;
  }
  const std::vector<ControlId> expected = {ControlId::eUser, ControlId::ePassword, ControlId::cbServer,
                                           ControlId::cbWindowSize, ControlId::cbSaveCred, ControlId::cbAutoConnect,
                                           ControlId::bConnect, ControlId::cbRedirectclipboard,
                                           ControlId::cbRedirectprinters, ControlId::cbLang};
  EXPECT_EQ(order, expected);
}

// Moved to a monitor of another resolution, the window takes the size the system suggests and
// lays out and letters every control for it.
TEST_F(Win32WindowTest, AChangeOfResolutionScalesTheWholeWindow) {
  Win32Connector& c = Open();
  constexpr UINT kDpi = 144;
  // A rectangle at 100,100, sized from the client size plus fixed margins and scaled to 144 dpi
  // (1.5 times 96); the window must take its width exactly.
  RECT suggested{100, 100, 100 + Scale(kClientWidth + 16, kDpi), 100 + Scale(kClientHeight + 39, kDpi)};
  // WM_DPICHANGED carries the new DPI in both words of wParam and a pointer to the suggested
  // rectangle in lParam.
  SendMessageW(Main(), WM_DPICHANGED, MAKEWPARAM(kDpi, kDpi), reinterpret_cast<LPARAM>(&suggested));
  RECT outer{};
  GetWindowRect(Main(), &outer);
  EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
  RECT page{};
  // The tab control's client width must follow the new DPI, not just the outer frame.
  GetClientRect(c.Window().Tabs(), &page);
  EXPECT_EQ(page.right, Scale(kClientWidth, kDpi));
  for (const ControlLayout& l : kWindowLayout) {
    HWND w = c.Window().Control(l.id);
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Scale(l.left, kDpi)) << l.name;
    EXPECT_EQ(r.top, Scale(l.top, kDpi)) << l.name;
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -Scale(kFontPixelHeight, kDpi)) << l.name;
  }
}

TEST_F(Win32WindowTest, ALanguageSwitchRedrawsEveryTextAtOnce) {
  Win32Connector& c = Open();
  ChooseEntry(ControlId::cbLang, 1);
  EXPECT_EQ(Form().cbLang.item_index, 1);
  ExpectTextsOf(c, kLangEn);
  // Switching back checks that the Russian texts return, so the switch is not one-way.
  ChooseEntry(ControlId::cbLang, 0);
  ExpectTextsOf(c, kLangRu);
}

TEST_F(Win32WindowTest, UserChoicesReachTheLogic) {
  Open();
  ChooseEntry(ControlId::cbWindowSize, 7);
  // Choosing index 7 must set both the screen mode and the desktop width.
  EXPECT_EQ(RdpSettings.screen_mode_id, 1);
  EXPECT_EQ(RdpSettings.desktopwidth, 1920);
  // Settle lets the size choice finish before the language switch redraws the window.
  Settle();
  ChooseEntry(ControlId::cbLang, 1);
  EXPECT_EQ(AppSettings.language, "en");
  EXPECT_EQ(SendMessageW(Control(ControlId::cbLang), CB_GETCURSEL, 0, 0), 1);
  ChooseEntry(ControlId::cbServer, 3);
  EXPECT_EQ(RdpSettings.full_address, "127.0.0.13");
  // The option starts checked, so one click clears it and compression becomes 0.
  SendMessageW(Control(ControlId::cbCompression), BM_CLICK, 0, 0);
  EXPECT_FALSE(Form().cbCompression.checked);
  EXPECT_EQ(RdpSettings.compression, 0);
  SendMessageW(Control(ControlId::cbSaveCred), BM_CLICK, 0, 0);
  EXPECT_TRUE(Form().cbSaveCred.checked);
  // Text set from outside the keyboard still reaches eUser.text, in UTF-8.
  SetWindowTextW(Control(ControlId::eUser), L"Анна");
  EXPECT_EQ(Form().eUser.text, "Анна");
  ShowPage(2);
  EXPECT_EQ(Form().PageControl1.active_page, Page::Diag);
  EXPECT_TRUE(IsWindowVisible(connector_->Window().Page(2)));
  EXPECT_FALSE(IsWindowVisible(connector_->Window().Page(0)));
}

TEST_F(Win32WindowTest, TypingOrClickingIntoABoxResetsItsRedLabel) {
  Open();
  Form().lUser.font_color = kColorRed;
  Form().lPassword.font_color = kColorRed;
  // The colours are set on the form directly; Sync pushes them to the labels before input arrives.
  connector_->Binding().Sync();
  // A key in the user box resets only its own label; the password label stays red until its box is
  // clicked.
  SendMessageW(Control(ControlId::eUser), WM_CHAR, L'a', 0);
  EXPECT_EQ(Form().lUser.font_color, kColorBlack);
  EXPECT_EQ(Form().lPassword.font_color, kColorRed);
  SendMessageW(Control(ControlId::ePassword), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(Control(ControlId::ePassword), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(Form().lPassword.font_color, kColorBlack);
  // The key reached the box unchanged.
  EXPECT_EQ(WindowText(Control(ControlId::eUser)), L"a");
}

TEST_F(Win32WindowTest, EnterPressesConnect) {
  Open();
  ChooseEntry(ControlId::cbServer, 1);
  SetWindowTextW(Control(ControlId::eUser), L"anna");
  SetWindowTextW(Control(ControlId::ePassword), L" secret ");
  SetFocus(Control(ControlId::ePassword));
  // Posted rather than sent, so the key goes through the window's own message loop, where Enter
  // must reach Connect.
  PostMessageW(Control(ControlId::ePassword), WM_KEYDOWN, VK_RETURN, 0);
  // Pump runs until a launch request arrives; the ASSERT stops the test if none ever does.
  ASSERT_TRUE(Pump([this] { return !launcher_.requests.empty(); }));
  // Entry 1's address carries its port into the request.
  EXPECT_EQ(launcher_.requests[0].server_address, "127.0.0.11:777");
  // The password reaches the launcher with its leading and trailing spaces intact.
  EXPECT_EQ(launcher_.requests[0].password, " secret ");
  EXPECT_EQ(Form().TimerIdle.tag, 1);
}

TEST_F(Win32WindowTest, TheLogShowsNewLinesAndItsMenuClearsIt) {
  Open();
  Form().mDiag.Append("first line");
  Form().mDiag.Append("second line");
  connector_->Binding().Sync();
  // Lines are joined with CRLF, with none after the last.
  EXPECT_EQ(WindowText(Control(ControlId::mDiag)), L"first line\r\nsecond line");
  // Calling the menu handler directly with kMenuClear must empty both the form's lines and the
  // control.
  connector_->Window().events.memo_menu(kMenuClear);
  EXPECT_TRUE(Form().mDiag.lines.empty());
  EXPECT_EQ(WindowText(Control(ControlId::mDiag)), L"");
}

// Where the log's menu opens: at the mouse, or from the keyboard (Shift+F10, the menu key), whose
// message carries -1 for both coordinates, at the log's corner. On 64-bit Windows that whole lParam
// is 0xFFFFFFFF, not -1.
TEST_F(Win32WindowTest, TheLogsMenuOpensAtTheMouseOrFromTheKeyboardAtTheLogsCorner) {
  Open();
  ShowPage(2);
  HWND log = Control(ControlId::mDiag);
  RECT r{};
  GetWindowRect(log, &r);
  // The keyboard cases expect the menu 4 pixels inside the log's top-left corner; the mouse case
  // expects it where the mouse was.
  const POINT corner{r.left + 4, r.top + 4};
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  struct Case {
    const char* name;
    std::function<void()> open;
    POINT expected;
  };
  const Case cases[] = {
      {"the mouse", [&] { SendMessageW(log, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(log), MAKELPARAM(middle.x, middle.y)); },
       middle},
      {"the keyboard, as 64-bit Windows sends it",
       [&] { SendMessageW(log, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(log), static_cast<LPARAM>(MAKELPARAM(-1, -1))); },
       corner},
      {"the keyboard, sign-extended", [&] { SendMessageW(log, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(log), -1); }, corner},
  };
  // Static because the timer callback is a captureless lambda used as a TIMERPROC and can reach
  // the rectangle only through static storage.
  static RECT shown;
  for (const Case& c : cases) {
    // Reset before each case, so a menu that never opens fails the position check.
    shown = RECT{-100, -100, -100, -100};
    // The menu runs a loop of its own: a timer there notes where it stands and closes it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      // "#32768" is the system class of popup menus.
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (!menu || !IsWindowVisible(menu)) return;
      GetWindowRect(menu, &shown);
      // Closing the menu lets c.open() return.
      EndMenu();
    });
    c.open();
    KillTimer(nullptr, timer);
    EXPECT_EQ(shown.left, c.expected.x) << c.name;
    EXPECT_EQ(shown.top, c.expected.y) << c.name;
  }
}

TEST_F(Win32WindowTest, KeyboardAndMouseDisarmTheIdleCloseAndIdlenessArmsIt) {
  Open();
  Form().cbAutoConnect.checked = true;
  Form().TimerIdle.tag = 1;
  // With auto-connect checked and tag 1, the idle timer must switch itself on, with a 10-second
  // interval.
  ASSERT_TRUE(Pump([this] { return Form().TimerIdle.enabled; }));
  EXPECT_EQ(Form().TimerIdle.interval_ms, 10000);
  // The input hook sees the message before the window does, and never swallows it.
  PostMessageW(Control(ControlId::eUser), WM_KEYDOWN, 'A', 0);
  MSG msg{};
  // PM_NOREMOVE leaves the key queued, so it still reaches the window after the hook sees it.
  ASSERT_TRUE(PeekMessageW(&msg, Control(ControlId::eUser), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  // Hands the peeked message to the pump's input hook, as the loop would before dispatching it.
  connector_->Pump().input(msg.message);
  EXPECT_FALSE(Form().TimerIdle.enabled);
  // Once input stops, idleness must switch the timer on again.
  ASSERT_TRUE(Pump([this] { return Form().TimerIdle.enabled; }));
}

constexpr wchar_t kVetoedClass[] = L"BrannowayVetoedWindow";

// Vetoes the main window's creation, as a system short of resources or a policy hook would.
LRESULT CALLBACK VetoCreation(int code, WPARAM wparam, LPARAM lparam) {
  // Returning nonzero from HCBT_CREATEWND makes the system refuse the window.
  if (code == HCBT_CREATEWND) {
    const LPCWSTR name = reinterpret_cast<const CBT_CREATEWNDW*>(lparam)->lpcs->lpszClass;
    // lpszClass may be an atom rather than a string, so it is checked before comparing.
    if (!IS_INTRESOURCE(name) && std::wstring_view(name) == kVetoedClass) return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A window the system will not make is reported with the system's reason, so the program can say
// why and end; the connector around it is built and released without harm and saves nothing.
TEST_F(Win32WindowTest, AWindowThatCannotBeCreatedReportsTheSystemsReason) {
  {
    // Hooked for this thread only, so no other thread's windows are refused.
    HHOOK veto = SetWindowsHookExW(WH_CBT, VetoCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(veto, nullptr);
    Win32Connector connector(FormBackends{store_, launcher_, protection_, http_, echo_, config_, "connector.exe"},
                             kVetoedClass);
    // Unhooked at once, so windows made later in the test are not refused.
    UnhookWindowsHookEx(veto);
    EXPECT_EQ(connector.Window().Handle(), nullptr);
    const DWORD error = connector.Window().CreationError();
    EXPECT_NE(error, 0u);
    // The system's error code must map to a readable reason.
    EXPECT_FALSE(syserr::Text(static_cast<int>(error)).empty());
  }
  // Checked after the connector is destroyed, so destruction too must save nothing.
  EXPECT_TRUE(store_.values.empty());
}

TEST(Win32UiThread, HandOffsRunOnTheWindowsThreadAndAreDroppedAfterShutDown) {
  Win32UiThread ui;
  MessagePump pump;
  const DWORD ui_id = GetCurrentThreadId();
  // Atomic because the worker thread and this thread both touch it around the hand-off.
  std::atomic<DWORD> ran_on{0};
  // The worker posts and ends: it never waits for the hand-off to run.
  std::thread worker([&] { ui.Post([&] { ran_on = GetCurrentThreadId(); }); });
  worker.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Runs queued hand-offs until one runs or 30 seconds pass; the 10 ms wait keeps the loop from
  // spinning.
  while (ran_on == 0 && std::chrono::steady_clock::now() < deadline) {
    pump.RunPending();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_EQ(ran_on, ui_id);

  bool late_ran = false;
  // Queued before shut-down but run after it: together with the post after shut-down, neither may
  // run.
  ui.Post([&] { late_ran = true; });  // queued before shut-down, reached after it
  ui.ShutDown();
  std::thread late([&] { ui.Post([&] { late_ran = true; }); });
  late.join();
  pump.RunPending();
  EXPECT_FALSE(late_ran);
}

TEST_F(Win32WindowTest, EachPageInEachLanguageIsDrawnOnTheScreen) {
  Open();
  // SCREENSHOT_DIR comes from the build, not from the test.
  const std::filesystem::path folder = SCREENSHOT_DIR;
  for (int lang = 0; lang < 2; ++lang) {
    ChooseEntry(ControlId::cbLang, lang);
    for (int page = 0; page < 3; ++page) {
      ShowPage(page);
      // Brought to the front so that the capture, taken from the screen, shows this window rather
      // than whatever covers it.
      SetForegroundWindow(Main());
      Settle();
      // For example, English, third page gives win32-en-page2.bmp.
      const auto file = folder / ("win32-" + std::string(lang == 0 ? "ru" : "en") + "-page" + std::to_string(page) + ".bmp");
      // A drawn page has text, frames and fields; a blank or black capture has one or two colours.
      EXPECT_GT(Screenshot(Main(), file), 8u) << file.string();
    }
  }
}

}  // namespace
