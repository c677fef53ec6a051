// The window as the system shows it to everyone: the system's colours (a high-contrast pair
// included), the names screen readers announce, the icons.
#include <gtest/gtest.h>
#include <oleacc.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <vector>

#include "app/form/control_labels.h"
#include "lang/lang_strings.h"
#include "win32_fixture.h"

namespace {

// mingw's import library gives a wrong IID_IAccessible; this is the interface's published one.
constexpr GUID kAccessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The system colours changed for one test, as a user's theme changes them, and put back after.
class SystemColours {
 public:
  explicit SystemColours(std::vector<std::pair<int, COLORREF>> colours) {
    for (const auto& [element, colour] : colours) {
      elements_.push_back(element);
      saved_.push_back(GetSysColor(element));
      wanted_.push_back(colour);
    }
    SetSysColors(static_cast<int>(elements_.size()), elements_.data(), wanted_.data());
  }
  ~SystemColours() { SetSysColors(static_cast<int>(elements_.size()), elements_.data(), saved_.data()); }

 private:
  std::vector<int> elements_;
  std::vector<COLORREF> saved_, wanted_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0);

// What a label's parent answers when the label asks how to draw itself.
COLORREF TextColourOf(HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  const COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

// The name the system's accessibility layer gives a window, or why it gave none.
std::wstring AccessibleName(HWND w) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, OBJID_CLIENT, kAccessibleIid, reinterpret_cast<void**>(&accessible)))) {
    return L"<no accessible object>";
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::wstring result = SUCCEEDED(accessible->get_accName(self, &name)) && name ? name : L"<no name>";
  SysFreeString(name);
  accessible->Release();
  return result;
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

}  // namespace
