// The diagnostics chart on Windows, under Wine: the switch between log and chart, a redraw only
// when a cycle arrives, and a picture of the chart in both languages, kept beside the other
// screenshots.
#include <gtest/gtest.h>

#include "app/form/sample_diag_history.h"
#include "app/win32/diag_chart_view.h"
#include "accessible_view.h"
#include "lang/lang_strings.h"
#include "printed_client.h"
#include "screen_capture.h"
#include "system_colours.h"
#include "win32_fixture.h"

namespace {

class Win32DiagChartTest : public Win32WindowTest {
 protected:
  HWND Chart() { return Control(ControlId::chDiag); }
  HWND Log() { return Control(ControlId::mDiag); }

  // What a user's click on the switch sends: the box toggles, then tells its page.
  void ClickSwitch() {
    HWND box = Control(ControlId::cbDiagChart);
    const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageW(box, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(CommandOf(ControlId::cbDiagChart), BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
  }
  void RecordSample(std::uint32_t cycles = DiagHistory::kCycles) {
    connector_->Binding().Call([&] {
      RecordSampleCycles([&](const LocalDateTime& t, const ServerList& s) { Form().RecordCycle(t, s); }, cycles);
    });
  }
};

TEST_F(Win32DiagChartTest, TheSwitchPutsTheChartInTheLogsPlaceAndBack) {
  Open();
  ShowPage(2);
  wchar_t name[64] = {};
  GetClassNameW(Chart(), name, 64);
  EXPECT_STREQ(name, kDiagChartClass);
  RECT chart{}, log{};
  GetWindowRect(Chart(), &chart);
  GetWindowRect(Log(), &log);
  EXPECT_TRUE(EqualRect(&chart, &log));
  EXPECT_TRUE(IsWindowVisible(Log()));
  EXPECT_FALSE(IsWindowVisible(Chart()));
  ClickSwitch();
  EXPECT_EQ(AppSettings.diag_view, "chart");
  EXPECT_FALSE(IsWindowVisible(Log()));
  EXPECT_TRUE(IsWindowVisible(Chart()));
  ClickSwitch();
  EXPECT_TRUE(IsWindowVisible(Log()));
  EXPECT_FALSE(IsWindowVisible(Chart()));
}

// The chart draws again when a cycle arrives, not on every redraw of the window.
TEST_F(Win32DiagChartTest, ItIsRedrawnWhenACycleArrivesAndOnlyThen) {
  Open();
  ShowPage(2);
  ClickSwitch();
  RecordSample(10);
  Settle();
  static int paints = 0;
  paints = 0;
  const auto count = [](HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) -> LRESULT {
    if (m == WM_PAINT) ++paints;
    return DefSubclassProc(w, m, wp, lp);
  };
  SetWindowSubclass(Chart(), count, 1, 0);
  connector_->Pump().RunPending();
  const int settled = paints;
  connector_->Binding().Call([] {});
  connector_->Pump().RunPending();
  EXPECT_EQ(paints, settled) << "nothing changed, nothing drawn";
  RecordSample(11);
  connector_->Pump().RunPending();
  EXPECT_GT(paints, settled);
  RemoveWindowSubclass(Chart(), count, 1);
  const DiagChartModel* model = DiagChartModelOf(Chart());
  ASSERT_TRUE(model);
  ASSERT_EQ(model->series.size(), 2u);
  EXPECT_EQ(model->series[0].runs.at(0).size(), 21u) << "ten cycles, then eleven more";
  EXPECT_EQ(DiagChartModelOf(Log()), nullptr);
}

// From the fixed ten minutes, in both languages: kept in the build tree for a reviewer.
TEST_F(Win32DiagChartTest, APictureOfTheChartInEachLanguage) {
  Open();
  ShowPage(2);
  ClickSwitch();
  RecordSample();
  const std::filesystem::path folder = SCREENSHOT_DIR;
  for (int lang = 0; lang < 2; ++lang) {
    ChooseEntry(ControlId::cbLang, lang);
    SetForegroundWindow(Main());
    Settle();
    const ScreenCapture shot = CaptureScreenOf(Main());
    shot.SaveBmp(folder / ("win32-" + std::string(lang == 0 ? "ru" : "en") + "-chart.bmp"));
    // The entry point's line in the system's highlight colour, the texts in its window-text colour.
    RECT chart{};
    GetWindowRect(Chart(), &chart);
    const std::set<COLORREF> colours = shot.Colours(chart);
    EXPECT_TRUE(colours.count(GetSysColor(COLOR_HIGHLIGHT))) << lang;
    EXPECT_TRUE(colours.count(GetSysColor(COLOR_WINDOWTEXT))) << lang;
    wchar_t summary[512] = {};
    GetWindowTextW(Chart(), summary, 512);
    EXPECT_EQ(Utf8(summary), DiagSummaryLines(Form().DiagCycleHistory()).at(0) + "\r\n" +
                                 DiagSummaryLines(Form().DiagCycleHistory()).at(1))
        << "a screen reader reads the summary";
  }
}

// The chart is a stop of the keyboard in the log's place; while it has the keyboard a focus
// rectangle shows, and nothing else of its picture changes. It prints itself when asked.
TEST_F(Win32DiagChartTest, TheKeyboardReachesTheChartWhichShowsItsFocus) {
  Open();
  ShowPage(2);
  ClickSwitch();
  RecordSample();
  SetForegroundWindow(Main());
  Settle();
  SetFocus(Control(ControlId::bDiag));
  ASSERT_TRUE(Press(VK_TAB, {VK_SHIFT}));
  ASSERT_TRUE(Pump([this] { return GetFocus() == Chart(); }));
  const Printed focused = PrintClient(Chart());
  SetFocus(Control(ControlId::bDiag));
  const Printed unfocused = PrintClient(Chart());
  EXPECT_TRUE(unfocused.Colours().count(GetSysColor(COLOR_HIGHLIGHT))) << "the chart printed itself";
  EXPECT_FALSE(unfocused.Colours().count(RGB(255, 0, 255))) << "all of it";
  int changed = 0, elsewhere = 0;
  for (int y = 0; y < focused.height; ++y) {
    for (int x = 0; x < focused.width; ++x) {
      if (focused.At(x, y) == unfocused.At(x, y)) continue;
      ++changed;
      const bool on_frame = x == 2 || y == 2 || x == focused.width - 3 || y == focused.height - 3;
      if (!on_frame) ++elsewhere;
    }
  }
  EXPECT_GT(changed, focused.width) << "a focus rectangle";
  EXPECT_EQ(elsewhere, 0);
}

// A change of the system's colours draws the kept picture again in them, though no cycle came.
TEST_F(Win32DiagChartTest, ANewColourSchemeIsDrawnAtOnce) {
  Open();
  ShowPage(2);
  ClickSwitch();
  RecordSample();
  Settle();
  ASSERT_TRUE(PrintClient(Chart()).Colours().count(GetSysColor(COLOR_HIGHLIGHT)));
  const COLORREF green = RGB(0, 128, 1);
  const SystemColours scheme({{COLOR_HIGHLIGHT, green}});
  SendMessageW(Main(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_TRUE(PrintClient(Chart()).Colours().count(green));
}

// A screen reader hears the page's name, a chart, and the summary lines, in either language.
TEST_F(Win32DiagChartTest, AScreenReaderHearsTheChartsNameRoleAndSummary) {
  Open();
  ShowPage(2);
  ClickSwitch();
  RecordSample();
  for (int lang = 0; lang < 2; ++lang) {
    ChooseEntry(ControlId::cbLang, lang);
    const AccessibleView view = ViewOf(Chart());
    EXPECT_EQ(view.name, Wide(LangStringsFor(lang == 0 ? kLangRu : kLangEn)[STR_tabDiag])) << lang;
    EXPECT_EQ(view.role, ROLE_SYSTEM_CHART) << lang;
    const std::vector<std::string> lines = DiagSummaryLines(Form().DiagCycleHistory());
    EXPECT_EQ(Utf8(view.description), lines.at(0) + "\r\n" + lines.at(1)) << lang;
  }
}

// The chart's accessible object keeps one identity, as COM requires: every interface it answers
// leads back to the same IUnknown, its window is the chart's, and what it does not offer is refused
// (E_NOINTERFACE), never handed on from the system's object inside it.
TEST_F(Win32DiagChartTest, TheChartsAccessibleObjectKeepsOneIdentity) {
  constexpr GUID kUnknownIid = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  constexpr GUID kDispatchIid = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  constexpr GUID kOleWindowIid = {0x00000114, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  constexpr GUID kEnumVariantIid = {0x00020404, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  constexpr GUID kServiceProviderIid = {0x6d5140c1, 0x7436, 0x11ce, {0x80, 0x34, 0x00, 0xaa, 0x00, 0x60, 0x09, 0xfa}};
  Open();
  ShowPage(2);
  ClickSwitch();
  IAccessible* accessible = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      AccessibleObjectFromWindow(Chart(), OBJID_CLIENT, kAccessibleIid, reinterpret_cast<void**>(&accessible)));
  IUnknown* identity = nullptr;
  ASSERT_HRESULT_SUCCEEDED(accessible->QueryInterface(kUnknownIid, reinterpret_cast<void**>(&identity)));
  struct Offered {
    const char* name;
    GUID iid;
  };
  for (const Offered& o : {Offered{"IUnknown", kUnknownIid}, Offered{"IDispatch", kDispatchIid},
                           Offered{"IAccessible", kAccessibleIid}, Offered{"IOleWindow", kOleWindowIid}}) {
    IUnknown* answer = nullptr;
    ASSERT_HRESULT_SUCCEEDED(accessible->QueryInterface(o.iid, reinterpret_cast<void**>(&answer))) << o.name;
    IUnknown* back = nullptr;
    ASSERT_HRESULT_SUCCEEDED(answer->QueryInterface(kUnknownIid, reinterpret_cast<void**>(&back))) << o.name;
    EXPECT_EQ(back, identity) << o.name << " leads to another object";
    if (IsEqualGUID(o.iid, kOleWindowIid)) {
      HWND window = nullptr;
      EXPECT_HRESULT_SUCCEEDED(static_cast<IOleWindow*>(static_cast<void*>(answer))->GetWindow(&window));
      EXPECT_EQ(window, Chart());
    }
    back->Release();
    answer->Release();
  }
  for (const Offered& o : {Offered{"IEnumVARIANT", kEnumVariantIid}, Offered{"IServiceProvider", kServiceProviderIid}}) {
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(accessible->QueryInterface(o.iid, &answer), E_NOINTERFACE) << o.name;
    EXPECT_EQ(answer, nullptr) << o.name;
    if (answer && answer != reinterpret_cast<void*>(1)) static_cast<IUnknown*>(answer)->Release();
  }
  identity->Release();
  accessible->Release();
}

}  // namespace
