// Switching the interface language: texts change, selections and attached objects stay.
#include "app/form/qor_form.h"

#include <array>

#include "app/form/window_sizes.h"
#include "lang/lang_strings.h"

namespace {

// Where a translated text goes: a caption, or the text of one list entry (which keeps its object,
// its position and the list's selection). Null when the entry does not exist yet.
using TextPlace = std::string* (*)(TQorForm&);

template <typename Combo>
std::string* Entry(Combo& combo, int index) {
  return index < combo.Count() ? &combo.items[index].text : nullptr;
}

struct Translation {
  LangText text;
  TextPlace place;
};

// In the order the window is rewritten; the diagnostics button is set apart, its text depends on
// whether diagnostics run.
const std::array<Translation, 27> kTranslations = {{
    {STR_DiagCopy, [](TQorForm& f) { return &f.bDiagCopy.caption; }},
    {STR_Connect, [](TQorForm& f) { return &f.bConnect.caption; }},
    {STR_DiagCopy, [](TQorForm& f) { return &f.nnCopy.caption; }},
    {STR_DiagClear, [](TQorForm& f) { return &f.nnClear.caption; }},
    {STR_User, [](TQorForm& f) { return &f.lUser.caption; }},
    {STR_Password, [](TQorForm& f) { return &f.lPassword.caption; }},
    {STR_Server, [](TQorForm& f) { return &f.lServer.caption; }},
    {STR_WindowSize, [](TQorForm& f) { return &f.lWindowSize.caption; }},
    {STR_cbServer_Auto, [](TQorForm& f) { return Entry(f.cbServer, 0); }},
    {STR_cbSaveCred, [](TQorForm& f) { return &f.cbSaveCred.caption; }},
    {STR_cbAutoConnect, [](TQorForm& f) { return &f.cbAutoConnect.caption; }},
    {STR_cbRedirectclipboard, [](TQorForm& f) { return &f.cbRedirectclipboard.caption; }},
    {STR_cbRedirectprinters, [](TQorForm& f) { return &f.cbRedirectprinters.caption; }},
    {STR_tabConnect, [](TQorForm& f) { return &f.tabConnect.caption; }},
    {STR_tabDiag, [](TQorForm& f) { return &f.tabDiag.caption; }},
    {STR_tabSettings, [](TQorForm& f) { return &f.tabSettings.caption; }},
    {STR_lColor, [](TQorForm& f) { return &f.lColor.caption; }},
    {STR_lKeys, [](TQorForm& f) { return &f.lKeys.caption; }},
    {STR_cbColor_32, [](TQorForm& f) { return Entry(f.cbColor, 3); }},
    {STR_cbKeys_1, [](TQorForm& f) { return Entry(f.cbKeys, 0); }},
    {STR_cbKeys_2, [](TQorForm& f) { return Entry(f.cbKeys, 1); }},
    {STR_cbKeys_3, [](TQorForm& f) { return Entry(f.cbKeys, 2); }},
    {STR_FullScreen, [](TQorForm& f) { return Entry(f.cbWindowSize, 0); }},
    {STR_cbDisplayconnectionbar, [](TQorForm& f) { return &f.cbDisplayconnectionbar.caption; }},
    {STR_cbAllow_font_smoothing, [](TQorForm& f) { return &f.cbAllow_font_smoothing.caption; }},
    {STR_cbBitmapcachepersistenable, [](TQorForm& f) { return &f.cbBitmapcachepersistenable.caption; }},
    {STR_cbCompression, [](TQorForm& f) { return &f.cbCompression.caption; }},
}};

}  // namespace

void TQorForm::TranslateApp(const std::string& lang) {
  GetLangStrings(lang);
  const auto table = CurrentLangStrings();
  bDiag.caption = (*table)[bDiag.tag == 1 ? STR_DiagStop : STR_DiagStart];
  for (const Translation& t : kTranslations) {
    if (std::string* place = t.place(*this)) *place = (*table)[t.text];
  }
}

void TQorForm::cbLangChange() {
  const auto* item = cbLang.Selected();
  app_.language = item && item->text == kLanguageEntries[0] ? std::string(kLangRu) : std::string(kLangEn);
  TranslateApp(app_.language);
}
