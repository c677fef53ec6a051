// The entry points' figures and the health line in the Windows window: what the logic shows reaches
// the list's rows, the health line and its mark, and what screen readers read; an open list keeps
// its place; the line fits its place in Russian at twice the resolution; and pictures of the
// Connect page in both languages with each health state.
#include <gtest/gtest.h>

#include <filesystem>

#include "accessible_view.h"
#include "app/win32/health_mark_view.h"
#include "app/win32/win32_form_host.h"
#include "lang/lang_strings.h"
#include "net/server_selection.h"
#include "screen_capture.h"
#include "win32_fixture.h"

namespace {

const TPingValues kGood{12, 20, 0, 0, 5, 0};
const TPingValues kSilent{kNoAnswer, kNoAnswer, 0, 5, 5, kNoAnswer};
const TPingValues kLossy{30, 60, 0, 1, 5, 0};

SelectionReport Choice() {
  SelectionReport report;
  report.measured = {{"127.0.0.11", {41, 41, 0, 0, 2, 0}}, {"127.0.0.13", {9, 9, 0, 0, 2, 0}},
                     {"127.0.0.14", {37, 40, 0, 1, 2, 0}}, {"127.0.0.15", {118, 120, 0, 0, 2, 0}},
                     {"127.0.0.16", {kNoAnswer, kNoAnswer, 0, 2, 2, kNoAnswer}}};
  report.chosen = "127.0.0.13";
  report.skipped = "127.0.0.12";
  return report;
}

class FiguresTest : public Win32WindowTest {
 protected:
  // The window without the diagnostics it starts by itself 1.5 s after it shows (stopped, should
  // they have started already), so only the test's own measurements reach the figures.
  void OpenQuiet() {
    store_.values["full_address"] = std::string("127.0.0.13");
    Open();
    for (UINT_PTR id = 1; id < 16; ++id) {
      FormTimer timer{};
      if (Win32FormHost::TimerOf(id, timer) && timer == FormTimer::Diag) KillTimer(Main(), id);
    }
    if (Form().bDiag.tag == 1) connector_->Binding().Call([this] { Form().bDiagClick(); });
    ASSERT_TRUE(Pump([this] { return Form().bDiag.tag == 0 && !Form().DiagnosticsWorkersExist(); }));
    connector_->Binding().Call([this] { Form().ClearCycles(); });  // as the next start does
  }
  void Chosen() {
    connector_->Binding().Call([this] { Form().ChoiceMeasured(Choice()); });
  }
  void Measured(const TPingValues& values) {
    ServerList targets = MakeServerList({"127.0.0.13", "127.0.0.8"});
    *targets[0].values = values;
    *targets[1].values = {5, 5, 0, 0, 5, 0};
    connector_->Binding().Call([&] { Form().RecordCycle({2024, 3, 5, 14, 7, 9}, targets); });
  }
  bool Visible(ControlId id) { return IsWindowVisible(Control(id)) != FALSE; }
  // The rows of the list's open part, as the system's list box holds them.
  std::wstring OpenRow(int index) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(Control(ControlId::cbServer), &info);
    wchar_t buffer[256] = {};
    SendMessageW(info.hwndList, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // The width of the list's open part, inside its frame.
  int OpenWidth() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(Control(ControlId::cbServer), &info);
    RECT r{};
    GetClientRect(info.hwndList, &r);
    return r.right;
  }
  // The width a text needs in a control's font.
  int TextWidth(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return extent.cx;
  }
  void SetResolution(UINT dpi) {
    SIZE asked{};
    SendMessageW(Main(), 0x02E4 /* WM_GETDPISCALEDSIZE */, dpi, reinterpret_cast<LPARAM>(&asked));
    RECT now{};
    GetWindowRect(Main(), &now);
    RECT suggested{now.left, now.top, now.left + asked.cx, now.top + asked.cy};
    SendMessageW(Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  }
};

TEST_F(FiguresTest, RowsAndTheHealthLineReachTheControlsAndWhatScreenReadersRead) {
  OpenQuiet();
  HWND list = Control(ControlId::cbServer);
  RECT list_before{}, window_before{};
  GetWindowRect(list, &list_before);
  GetWindowRect(Main(), &window_before);
  EXPECT_FALSE(Visible(ControlId::lHealth));
  EXPECT_FALSE(Visible(ControlId::shHealth));

  Chosen();
  EXPECT_EQ(ComboText(list, 0), L"Выбрать автоматически — 127.0.0.13, 9 мс");
  EXPECT_EQ(ComboText(list, 2), L"127.0.0.12 — не участвует в автовыборе");
  EXPECT_EQ(ComboText(list, 4), L"127.0.0.14 — 37 мс, потери 50 %");
  EXPECT_EQ(ComboText(list, 6), L"127.0.0.16 — нет ответа");
  // The open part is wide enough for its longest row.
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_GE(OpenWidth(), TextWidth(list, ComboText(list, 0)));
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);

  // Choosing a row stores its host alone.
  ChooseEntry(ControlId::cbServer, 4);
  EXPECT_EQ(RdpSettings.full_address, "127.0.0.14");
  ChooseEntry(ControlId::cbServer, 3);
  EXPECT_EQ(RdpSettings.full_address, "127.0.0.13");

  // The closed list reads as its row, which is what the system tells a screen reader of it.
  Measured(kGood);
  EXPECT_EQ(WindowText(list), L"127.0.0.13 — 12 мс");
  EXPECT_EQ(ComboText(list, 0), L"Выбрать автоматически — 127.0.0.13, 12 мс");
  EXPECT_TRUE(Visible(ControlId::lHealth));
  EXPECT_EQ(WindowText(Control(ControlId::lHealth)), L"Связь: хорошая, 12 мс");
  EXPECT_EQ(AccessibleName(Control(ControlId::lHealth)), L"Связь: хорошая, 12 мс");
  EXPECT_TRUE(Visible(ControlId::shHealth));
  EXPECT_EQ(HealthMarkColourOf(Control(ControlId::shHealth)), HealthMarkColour(HealthState::Good));
  for (const ControlId id : {ControlId::lHealth, ControlId::shHealth}) {
    EXPECT_EQ(GetWindowLongW(Control(id), GWL_STYLE) & WS_TABSTOP, 0) << "never takes the keyboard";
  }

  // A row that changes while the list is open is changed in place: the list stays open, on its row.
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
  Measured(kSilent);
  EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(OpenRow(3), L"127.0.0.13 — нет ответа");
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 3);
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(WindowText(Control(ControlId::lHealth)), L"Связь: точка входа не отвечает");
  EXPECT_EQ(HealthMarkColourOf(Control(ControlId::shHealth)), HealthMarkColour(HealthState::NoAnswer));

  ChooseEntry(ControlId::cbLang, 1);
  Measured(kLossy);
  EXPECT_EQ(WindowText(Control(ControlId::lHealth)), L"Connection: unstable, 30 ms, 20% loss");
  EXPECT_EQ(AccessibleName(Control(ControlId::lHealth)), L"Connection: unstable, 30 ms, 20% loss");
  EXPECT_EQ(HealthMarkColourOf(Control(ControlId::shHealth)), HealthMarkColour(HealthState::Unstable));
  EXPECT_EQ(ComboText(list, 3), L"127.0.0.13: 30 ms, 20% loss");

  // Nothing moved or grew for the figures.
  RECT list_after{}, window_after{};
  GetWindowRect(list, &list_after);
  GetWindowRect(Main(), &window_after);
  EXPECT_TRUE(EqualRect(&list_before, &list_after));
  EXPECT_TRUE(EqualRect(&window_before, &window_after));

  // A new start of the diagnostics: the line waits for its first cycle.
  connector_->Binding().Call([this] { Form().ClearCycles(); });
  EXPECT_FALSE(Visible(ControlId::lHealth));
  EXPECT_FALSE(Visible(ControlId::shHealth));
}

// Each state's text, with the longest figure, fits the two lines of its place in either language,
// at the screen's resolution and at twice it.
TEST_F(FiguresTest, TheHealthLineFitsItsPlaceInBothLanguagesAtOnceAndTwiceTheResolution) {
  OpenQuiet();
  HWND label = Control(ControlId::lHealth);
  const DiagSample longest{799, 799, 4, 5};
  for (const UINT dpi : {96u, 192u}) {
    SetResolution(dpi);
    for (const std::string_view lang : {kLangRu, kLangEn}) {
      const LangTable texts = LangStringsFor(lang);
      for (const HealthState state : {HealthState::Good, HealthState::Unstable, HealthState::NoAnswer}) {
        const std::wstring text = Wide(HealthText(texts, state, longest));
        RECT room{};
        GetClientRect(label, &room);
        RECT needed{0, 0, room.right, 0};
        HDC dc = GetDC(label);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        EXPECT_LE(needed.right, room.right) << dpi;
        EXPECT_LE(needed.bottom, room.bottom) << dpi << " " << HealthText(texts, state, longest);
      }
    }
  }
  SetResolution(96);
}

// Pictures of the Connect page for a reviewer: each health state in each language with the
// entry points' figures, the list open once per language, and twice the resolution in Russian.
TEST_F(FiguresTest, TheConnectPageWithFiguresAndEachHealthStateIsDrawnOnTheScreen) {
  OpenQuiet();
  const std::filesystem::path folder = SCREENSHOT_DIR;
  struct State {
    const char* name;
    std::vector<TPingValues> cycles;
  };
  const State states[] = {{"good", {kGood, kGood}}, {"unstable", {kGood, kLossy}}, {"no-answer", {kSilent}}};
  const auto shoot = [&](const std::string& name, HWND window) {
    SetForegroundWindow(Main());
    Settle();
    const ScreenCapture shot = CaptureScreenOf(window);
    shot.SaveBmp(folder / ("win32-" + name + ".bmp"));
    EXPECT_GT(shot.Colours().size(), 8u) << name;
  };
  for (const int lang : {0, 1}) {
    ChooseEntry(ControlId::cbLang, lang);
    const std::string code = lang == 0 ? "ru" : "en";
    Chosen();
    for (const State& state : states) {
      connector_->Binding().Call([this] { Form().ClearCycles(); });
      for (const TPingValues& cycle : state.cycles) Measured(cycle);
      shoot("connect-health-" + std::string(state.name) + "-" + code, Main());
    }
    HWND list = Control(ControlId::cbServer);
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_GE(OpenWidth(), TextWidth(list, ComboText(list, 0))) << "the longest row whole";
    shoot("connect-figures-list-" + code, GetDesktopWindow());
    SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  }
  ChooseEntry(ControlId::cbLang, 0);
  connector_->Binding().Call([this] { Form().ClearCycles(); });
  Measured(kGood);
  Measured(kLossy);
  SetResolution(192);
  SetWindowPos(Main(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  shoot("connect-health-unstable-ru-x2", Main());

  SetResolution(96);
}

}  // namespace
