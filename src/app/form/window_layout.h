#pragma once

#include <array>
#include <string_view>

// Where every control stands, at 96 dpi; front ends scale it to the screen.

enum class ControlId {
  lUser, eUser, lPassword, ePassword, lServer, cbServer, lWindowSize, cbWindowSize, cbSaveCred,
  cbAutoConnect, bConnect, cbRedirectclipboard, cbRedirectprinters, lLanguage, cbLang,
  lColor, cbColor, lKeys, cbKeys, cbDisplayconnectionbar, cbAllow_font_smoothing,
  cbBitmapcachepersistenable, cbCompression, lVersion,
  mDiag, bDiag, bDiagCopy,
  cbDiagChart, chDiag,
  lHealth, shHealth,
};

// Mark: a small coloured sign beside a text that says the same in words.
enum class ControlKind { Label, Edit, PasswordEdit, ComboBox, CheckBox, Button, Memo, Chart, Mark };

enum class LayoutPage { Connect, Settings, Diag };

struct ControlLayout {
  ControlId id;
  std::string_view name;
  LayoutPage page;
  ControlKind kind;
  int left, top, width, height;
  int tab_order;  // within the page; -1 for controls the keyboard does not reach
};

inline constexpr std::string_view kWindowCaption = "Brannoway Remote Connector";
inline constexpr int kClientWidth = 471;
inline constexpr int kClientHeight = 303;
inline constexpr std::string_view kFontFamily = "Tahoma";
inline constexpr int kFontPixelHeight = 11;

extern const std::array<ControlLayout, 31> kWindowLayout;

// A label whose text wraps within its place, which never widens for it.
constexpr bool WrapsItsText(ControlId id) { return id == ControlId::lHealth; }

const ControlLayout& LayoutOf(ControlId id);
