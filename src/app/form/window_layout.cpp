/*
 * Gives each of the window's 31 controls its page, kind, place and size at 96 dpi, and its
 * keyboard position, and finds a control's entry by its id. Every ControlId enumerator has exactly
 * one entry, so front ends can draw each page by walking the table and filtering on `page`. Tab
 * positions restart at 0 on each page. Labels, the chart and the health mark carry -1.
 */
#include "app/form/window_layout.h"

namespace {
using C = ControlId;
using K = ControlKind;
using P = LayoutPage;
}  // namespace

// Table order is not tab order: the keyboard follows `tab_order`. On Connect that runs eUser 0
// through cbAutoConnect 5, then bConnect 6, both redirect boxes 7 and 8, and cbLang 9, even though
// bConnect is listed before them. The array size must match the header's declaration and stay 31
// while every id keeps an entry.
const std::array<ControlLayout, 31> kWindowLayout = {{
    {C::lUser, "lUser", P::Connect, K::Label, 16, 21, 93, 13, -1},
    {C::eUser, "eUser", P::Connect, K::Edit, 16, 40, 209, 21, 0},
    {C::lPassword, "lPassword", P::Connect, K::Label, 16, 71, 37, 13, -1},
    {C::ePassword, "ePassword", P::Connect, K::PasswordEdit, 16, 90, 209, 21, 1},
    {C::lServer, "lServer", P::Connect, K::Label, 239, 21, 64, 13, -1},
    {C::cbServer, "cbServer", P::Connect, K::ComboBox, 239, 40, 209, 21, 2},
    {C::lWindowSize, "lWindowSize", P::Connect, K::Label, 239, 71, 62, 13, -1},
    {C::cbWindowSize, "cbWindowSize", P::Connect, K::ComboBox, 239, 90, 209, 21, 3},
    {C::cbSaveCred, "cbSaveCred", P::Connect, K::CheckBox, 16, 123, 313, 17, 4},
    {C::cbAutoConnect, "cbAutoConnect", P::Connect, K::CheckBox, 16, 146, 313, 17, 5},
    {C::bConnect, "bConnect", P::Connect, K::Button, 348, 235, 100, 29, 6},
    {C::cbRedirectclipboard, "cbRedirectclipboard", P::Connect, K::CheckBox, 16, 169, 273, 17, 7},
    {C::cbRedirectprinters, "cbRedirectprinters", P::Connect, K::CheckBox, 16, 192, 273, 17, 8},
    {C::lLanguage, "lLanguage", P::Connect, K::Label, 16, 220, 83, 13, -1},
    {C::cbLang, "cbLang", P::Connect, K::ComboBox, 16, 239, 161, 21, 9},
    {C::lColor, "lColor", P::Settings, K::Label, 16, 16, 75, 13, -1},
    {C::cbColor, "cbColor", P::Settings, K::ComboBox, 16, 35, 201, 21, 0},
    {C::lKeys, "lKeys", P::Settings, K::Label, 240, 16, 142, 13, -1},
    {C::cbKeys, "cbKeys", P::Settings, K::ComboBox, 240, 35, 209, 21, 1},
    {C::cbDisplayconnectionbar, "cbDisplayconnectionbar", P::Settings, K::CheckBox, 16, 72, 433, 17, 2},
    {C::cbAllow_font_smoothing, "cbAllow_font_smoothing", P::Settings, K::CheckBox, 16, 95, 433, 17, 3},
    {C::cbBitmapcachepersistenable, "cbBitmapcachepersistenable", P::Settings, K::CheckBox, 16, 118, 433, 17, 4},
    {C::cbCompression, "cbCompression", P::Settings, K::CheckBox, 16, 141, 433, 17, 5},
    {C::lVersion, "lVersion", P::Settings, K::Label, 423, 259, 37, 13, -1},
    {C::mDiag, "mDiag", P::Diag, K::Memo, 8, 8, 445, 225, 0},
    {C::bDiag, "bDiag", P::Diag, K::Button, 378, 247, 75, 25, 1},
    {C::bDiagCopy, "bDiagCopy", P::Diag, K::Button, 8, 247, 75, 25, 2},
    // The switch between the log and the chart, between the two buttons; the chart takes the log's
    // place while it shows.
    {C::cbDiagChart, "cbDiagChart", P::Diag, K::CheckBox, 96, 251, 180, 17, 3},
    {C::chDiag, "chDiag", P::Diag, K::Chart, 8, 8, 445, 225, -1},
    // The health line in the free space between the language list and Connect: two lines of text
    // that wrap, and the mark before them. Neither takes the keyboard.
    {C::lHealth, "lHealth", P::Connect, K::Label, 199, 236, 143, 26, -1},
    {C::shHealth, "shHealth", P::Connect, K::Mark, 186, 238, 9, 9, -1},
}};

// A linear scan over at most 31 entries; the first entry with a matching id is returned, so the
// reference stays valid for the program's lifetime.
const ControlLayout& LayoutOf(ControlId id) {
  for (const ControlLayout& c : kWindowLayout) {
    if (c.id == id) return c;
  }
  // Reached only for an id without an entry, which none of the enumerators lacks; the caller then
  // gets the lUser entry rather than an error.
  return kWindowLayout.front();
}
