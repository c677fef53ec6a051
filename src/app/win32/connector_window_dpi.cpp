// The main window at a screen resolution: its fonts and its size follow the monitor it stands on.
#include "app/win32/connector_window.h"

#include <string>

#include "app/win32/connector_window_parts.h"
#include "app/win32/dpi.h"

namespace {

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

void ConnectorWindow::MakeFonts() {
  LOGFONTW lf = MessageFont(dpi_);
  if (FontInstalled(std::wstring(kFontFamily.begin(), kFontFamily.end()).c_str())) {
    lstrcpynW(lf.lfFaceName, std::wstring(kFontFamily.begin(), kFontFamily.end()).c_str(), LF_FACESIZE);
  }
  lf.lfHeight = -Scale(kFontDesignHeight, dpi_);
  lf.lfWidth = 0;
  lf.lfWeight = FW_NORMAL;
  lf.lfItalic = FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  HFONT font = CreateFontIndirectW(&lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(panel_label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ControlLayout& c : kWindowLayout) {
    SendMessageW(Control(c.id), WM_SETFONT, reinterpret_cast<WPARAM>(c.id == ControlId::eUser ? bold : font), FALSE);
  }
  if (font_) DeleteObject(font_);
  if (bold_font_) DeleteObject(bold_font_);
  font_ = font;
  bold_font_ = bold;
}

SIZE ConnectorWindow::OuterSizeAt(UINT dpi) {
  return OuterSize({Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)}, kMainStyle, kMainExStyle, dpi);
}

// The window's own size is the caller's: a change of resolution moves and sizes it once, to the
// place the system suggests.
void ConnectorWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  MakeFonts();
  PlaceControls();
  for (const ControlLayout& c : kWindowLayout) {
    if (IsLabelOrCheck(c.kind)) FitToText(c.id);
  }
  LoadSmallIcon();
  // The controls were given their new fonts without drawing; they draw now, with the window.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The icon file's own picture at the caption's icon size for this resolution.
void ConnectorWindow::LoadSmallIcon() {
  const int size = SystemMetricForDpi(SM_CXSMICON, dpi_);
  auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
  if (!icon) return;
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  if (small_icon_) DestroyIcon(small_icon_);
  small_icon_ = icon;
}
