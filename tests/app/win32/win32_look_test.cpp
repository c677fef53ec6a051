// The window as the system shows it to everyone: the system's colours (a high-contrast pair
// included), the names screen readers announce, the icons.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "app/form/control_labels.h"
#include "accessible_view.h"
#include "lang/lang_strings.h"
#include "printed_client.h"
#include "system_colours.h"
#include "win32_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0);

// What a label's parent answers when the label asks how to draw itself.
COLORREF TextColourOf(HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  const COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

using LookTest = Win32WindowTest;

TEST_F(LookTest, LabelsAndCheckBoxesTakeTheSystemsTextColourUnlessRedIsAsked) {
  const SystemColours high_contrast({{COLOR_WINDOWTEXT, kWhite}, {COLOR_BTNTEXT, kWhite}, {COLOR_BTNFACE, kBlack},
                                     {COLOR_WINDOW, kBlack}});
  Open();
  for (ControlId id : {ControlId::lUser, ControlId::lServer, ControlId::lColor, ControlId::cbSaveCred,
                       ControlId::cbCompression}) {
    EXPECT_EQ(TextColourOf(Control(id)), kWhite) << LayoutOf(id).name;
  }
  connector_->Binding().Call([this] { Form().lUser.font_color = kColorRed; });
  EXPECT_EQ(TextColourOf(Control(ControlId::lUser)), RGB(255, 0, 0));
  // Typing into the box resets the highlight to the system's colour, whatever it is now.
  const SystemColours yellow({{COLOR_WINDOWTEXT, kYellow}});
  SendMessageW(Control(ControlId::eUser), WM_CHAR, L'a', 0);
  EXPECT_EQ(TextColourOf(Control(ControlId::lUser)), kYellow);
}

// The colours a label draws with, as the screen shows it: its text and what lies behind it.
std::set<COLORREF> ShownColours(HWND control) {
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RECT r{};
  GetWindowRect(control, &r);
  HDC screen = GetDC(nullptr);
  std::set<COLORREF> colours;
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) colours.insert(GetPixel(screen, x, y));
  }
  ReleaseDC(nullptr, screen);
  return colours;
}

// In high contrast a red label stands out in the theme's highlight colours, not in a fixed red the
// theme may make unreadable; it follows the system's setting when that changes. Wine keeps high
// contrast off (its SPI_SETHIGHCONTRAST fails), so the window is told directly as its setting
// change would tell it.
TEST_F(LookTest, InHighContrastARedLabelIsDrawnAsHighlightedText) {
  const SystemColours theme({{COLOR_HIGHLIGHT, RGB(0, 128, 0)}, {COLOR_HIGHLIGHTTEXT, kYellow}});
  Open();
  connector_->Binding().Call([this] { Form().lUser.font_color = kColorRed; });
  SetForegroundWindow(Main());
  Settle();
  HWND label = Control(ControlId::lUser);
  std::set<COLORREF> shown = ShownColours(label);
  EXPECT_TRUE(shown.count(RGB(255, 0, 0)));

  connector_->Window().SetHighContrast(true);
  connector_->Pump().RunPending();
  shown = ShownColours(label);
  EXPECT_FALSE(shown.count(RGB(255, 0, 0)));
  EXPECT_TRUE(shown.count(RGB(0, 128, 0))) << "the highlight behind";
  EXPECT_TRUE(shown.count(kYellow)) << "the highlighted text";
  // A label without a colour of its own keeps the text colour.
  EXPECT_FALSE(ShownColours(Control(ControlId::lPassword)).count(RGB(0, 128, 0)));

  // The system's setting, off here, is read again when it changes.
  SendMessageW(Main(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  connector_->Pump().RunPending();
  EXPECT_FALSE(connector_->Window().HighContrast());
  EXPECT_TRUE(ShownColours(label).count(RGB(255, 0, 0)));
}

// The pages take the tab pane's own background where a visual style is on, the system's face
// otherwise; a change of theme or colours redraws them without anything else asking.
TEST_F(LookTest, PagesTakeTheTabPanesBackgroundAndFollowThemeAndColourChanges) {
  Open();
  HWND page = connector_->Window().Page(0);
  HWND tabs = connector_->Window().Tabs();
  RECT r{};
  GetClientRect(page, &r);
  const POINT empty{r.right - 4, 4};  // no control stands in the page's top right corner
  const auto shown = [&] {
    connector_->Pump().RunPending();  // only what the window itself invalidated is painted again
    HDC dc = GetDC(page);
    const COLORREF c = GetPixel(dc, empty.x, empty.y);
    ReleaseDC(page, dc);
    return c;
  };
  Settle();
  if (HTHEME theme = OpenThemeData(tabs, L"TAB")) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT body{0, 0, 8, 8};
    DrawThemeBackground(theme, dc, TABP_BODY, 0, &body, nullptr);
    const COLORREF expected = GetPixel(dc, 4, 4);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    CloseThemeData(theme);
    EXPECT_EQ(shown(), expected) << "the themed tab pane's body";
  }

  // The tabs lose their visual style: the face colour, and a new face colour at once.
  SetWindowTheme(tabs, L" ", L" ");
  SendMessageW(Main(), WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(shown(), GetSysColor(COLOR_BTNFACE));
  {
    const SystemColours navy({{COLOR_BTNFACE, RGB(0, 0, 128)}});
    SendMessageW(Main(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(shown(), RGB(0, 0, 128));
  }
  SetWindowTheme(tabs, nullptr, nullptr);
  SendMessageW(Main(), WM_THEMECHANGED, 0, 0);
}

TEST_F(LookTest, BoxesListsAndTheLogAreNamedByTheirLabelsInEitherLanguage) {
  Open();
  for (int lang = 0; lang < 2; ++lang) {
    ChooseEntry(ControlId::cbLang, lang);
    const LangTable texts = LangStringsFor(lang == 0 ? kLangRu : kLangEn);
    for (const ControlLabel& l : kControlLabels) {
      // The system reads a control's name from the static text just before it in the z-order.
      HWND before = GetWindow(Control(l.control), GW_HWNDPREV);
      EXPECT_EQ(before, Control(l.label)) << LayoutOf(l.control).name;
    }
    // Wine's accessibility layer names edit boxes (not lists) from their labels: read those back.
    EXPECT_EQ(AccessibleName(Control(ControlId::eUser)), Wide(texts[STR_User]));
    EXPECT_EQ(AccessibleName(Control(ControlId::ePassword)), Wide(texts[STR_Password]));
    EXPECT_EQ(GetWindow(Control(ControlId::mDiag), GW_HWNDPREV), connector_->Window().LogLabel());
    EXPECT_EQ(AccessibleName(Control(ControlId::mDiag)), Wide(texts[STR_tabDiag]));
    EXPECT_FALSE(IsWindowVisible(connector_->Window().LogLabel()));
  }
}

TEST_F(LookTest, TheSmallIconIsTheIconFilesOwnSmallPicture) {
  Open();
  const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(Main(), GCLP_HICONSM));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// Counts the moves and size changes of a window while it lives.
class MoveCounter {
 public:
  explicit MoveCounter(HWND w) : window_(w) { SetWindowSubclass(w, Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
  ~MoveCounter() { RemoveWindowSubclass(window_, Proc, 1); }
  int moves = 0;

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    if (message == WM_WINDOWPOSCHANGED) {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) ++reinterpret_cast<MoveCounter*>(self)->moves;
    }
    return DefSubclassProc(w, message, wp, lp);
  }
  HWND window_;
};

// At another resolution the window moves once, straight to the rectangle the system suggests, which
// has the size the window asked for before; the caption's icon is the icon file's own picture of
// that size.
TEST_F(LookTest, AtAnotherResolutionTheWindowMovesOnceToTheSuggestedPlaceAndTheIconIsRedrawnForIt) {
  Open();
  for (const UINT dpi : {120u, 144u, 192u, 96u}) {
    SIZE asked{};
    ASSERT_TRUE(SendMessageW(Main(), 0x02E4 /* WM_GETDPISCALEDSIZE */, dpi, reinterpret_cast<LPARAM>(&asked))) << dpi;
    RECT now{};
    GetWindowRect(Main(), &now);
    // The system keeps the window's place on the monitor in proportion: somewhere else than now.
    const RECT suggested{now.left + 7, now.top + 5, now.left + 7 + asked.cx, now.top + 5 + asked.cy};
    RECT sent = suggested;
    {
      MoveCounter counter(Main());
      SendMessageW(Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&sent));
      EXPECT_EQ(counter.moves, 1) << dpi;
    }
    // (Wine keeps the caption's height whatever the resolution, so the client area is not checked.)
    RECT outer{};
    GetWindowRect(Main(), &outer);
    EXPECT_EQ(outer.left, suggested.left) << dpi;
    EXPECT_EQ(outer.top, suggested.top) << dpi;
    EXPECT_EQ(outer.right - outer.left, asked.cx) << dpi;
    EXPECT_EQ(outer.bottom - outer.top, asked.cy) << dpi;
    EXPECT_GT(asked.cx, MulDiv(kClientWidth, static_cast<int>(dpi), 96)) << dpi;

    const auto icon = reinterpret_cast<HICON>(SendMessageW(Main(), WM_GETICON, ICON_SMALL, 0));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << dpi;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, MulDiv(16, static_cast<int>(dpi), 96)) << dpi;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
}

// While Connect runs from the start, the pages hide and a text says so: a static control, which a
// screen reader reads, drawn on the window's face; the window paints that face when asked to print.
TEST_F(LookTest, ThePanelsTextIsAControlAScreenReaderReads) {
  Open();
  connector_->Binding().Call([this] {
    Form().PageControl1.visible = false;
    Form().Panel1.caption = "Connecting...";
  });
  HWND panel = connector_->Window().PanelLabel();
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_EQ(WindowText(panel), L"Connecting...");
  EXPECT_EQ(AccessibleName(panel), L"Connecting...");
  connector_->Binding().Call([this] { Form().PageControl1.visible = true; });
  EXPECT_FALSE(IsWindowVisible(panel));

  const Printed printed = PrintClient(Main());
  EXPECT_EQ(printed.At(printed.width / 2, printed.height / 2), GetSysColor(COLOR_BTNFACE));
}

// A keyboard user's walk with a screen reader, in both languages: Tab from the first control of each
// page meets the page's controls in the layout's order, each with a name that says what it is (its
// own text, or for a box its label); the walk is printed as the screen reader hears it.
TEST_F(LookTest, AKeyboardWalkMeetsEveryControlByItsName) {
  Open();
  for (int lang = 0; lang < 2; ++lang) {
    ChooseEntry(ControlId::cbLang, lang);
    for (int page = 0; page < 3; ++page) {
      ShowPage(page);
      // The diagnostics' button is disabled for a moment while they start again in the new language.
      ASSERT_TRUE(Pump([this] { return Form().bDiag.tag == 1 && Form().bDiag.enabled; }));
      std::vector<const ControlLayout*> expected;
      for (const ControlLayout& c : kWindowLayout) {
        if (static_cast<int>(c.page) == page && c.tab_order >= 0) expected.push_back(&c);
      }
      std::sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return a->tab_order < b->tab_order; });
      SetFocus(Control(expected.front()->id));
      std::printf("%s, page %d (%s):\n", lang == 0 ? "Russian" : "English", page,
                  Utf8(ViewOf(connector_->Window().Page(page)).name).c_str());
      for (const ControlLayout* c : expected) {
        HWND focus = GetFocus();
        ASSERT_EQ(focus, Control(c->id)) << "page " << page << " expected " << c->name << ", found "
                                         << Utf8(ViewOf(focus).name);
        const AccessibleView view = ViewOf(focus);
        wchar_t role[64] = {};
        GetRoleTextW(static_cast<DWORD>(view.role), role, 64);
        std::printf("  %-26s %-16s \"%s\"\n", std::string(c->name).c_str(), Utf8(role).c_str(), Utf8(view.name).c_str());
        if (c->kind == ControlKind::Button || c->kind == ControlKind::CheckBox) {
          EXPECT_EQ(view.name, WindowText(focus)) << c->name;
        }
        if (c->kind == ControlKind::Edit || c->kind == ControlKind::PasswordEdit) {
          for (const ControlLabel& l : kControlLabels) {
            if (l.control == c->id) EXPECT_EQ(view.name, WindowText(Control(l.label))) << c->name;
          }
        }
        EXPECT_FALSE(view.name.empty()) << c->name;
        ASSERT_TRUE(Press(VK_TAB));
        Pump([&] { return GetFocus() != focus; }, std::chrono::seconds(5));
      }
    }
  }
}

}  // namespace
