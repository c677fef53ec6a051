// Switching the interface language: texts change, selections and attached objects stay.
#include "app/form/qor_form.h"

#include <array>

#include "app/form/window_sizes.h"
#include "lang/lang_strings.h"

namespace {

// Where a translated text goes: a caption, or the text of one list entry (which keeps its object,
// its position and the list's selection). An entry that does not exist yet is left alone.
using TextPlace = void (*)(TQorForm&, const std::string&);

template <auto Control>
void Caption(TQorForm& f, const std::string& text) {
  (f.*Control).caption = text;
}

template <auto Combo, int Index>
void Entry(TQorForm& f, const std::string& text) {
  if (Index < (f.*Combo).Count()) (f.*Combo).SetItemText(Index, text);
}

struct Translation {
  LangText text;
  TextPlace place;
};

// In the order the window is rewritten; the diagnostics button is set apart, its text depends on
// whether diagnostics run.
const std::array<Translation, 28> kTranslations = {{
    {STR_DiagCopy, Caption<&TQorForm::bDiagCopy>},
    {STR_Connect, Caption<&TQorForm::bConnect>},
    {STR_DiagCopy, Caption<&TQorForm::nnCopy>},
    {STR_DiagClear, Caption<&TQorForm::nnClear>},
    {STR_User, Caption<&TQorForm::lUser>},
    {STR_Password, Caption<&TQorForm::lPassword>},
    {STR_Server, Caption<&TQorForm::lServer>},
    {STR_WindowSize, Caption<&TQorForm::lWindowSize>},
    {STR_cbServer_Auto, Entry<&TQorForm::cbServer, 0>},
    {STR_cbSaveCred, Caption<&TQorForm::cbSaveCred>},
    {STR_cbAutoConnect, Caption<&TQorForm::cbAutoConnect>},
    {STR_cbRedirectclipboard, Caption<&TQorForm::cbRedirectclipboard>},
    {STR_cbRedirectprinters, Caption<&TQorForm::cbRedirectprinters>},
    {STR_tabConnect, Caption<&TQorForm::tabConnect>},
    {STR_tabDiag, Caption<&TQorForm::tabDiag>},
    {STR_tabSettings, Caption<&TQorForm::tabSettings>},
    {STR_lColor, Caption<&TQorForm::lColor>},
    {STR_lKeys, Caption<&TQorForm::lKeys>},
    {STR_cbColor_32, Entry<&TQorForm::cbColor, 3>},
    {STR_cbKeys_1, Entry<&TQorForm::cbKeys, 0>},
    {STR_cbKeys_2, Entry<&TQorForm::cbKeys, 1>},
    {STR_cbKeys_3, Entry<&TQorForm::cbKeys, 2>},
    {STR_FullScreen, Entry<&TQorForm::cbWindowSize, 0>},
    {STR_cbDisplayconnectionbar, Caption<&TQorForm::cbDisplayconnectionbar>},
    {STR_cbAllow_font_smoothing, Caption<&TQorForm::cbAllow_font_smoothing>},
    {STR_cbBitmapcachepersistenable, Caption<&TQorForm::cbBitmapcachepersistenable>},
    {STR_cbCompression, Caption<&TQorForm::cbCompression>},
    {STR_cbDiagChart, Caption<&TQorForm::cbDiagChart>},
}};

}  // namespace

void TQorForm::TranslateApp(const std::string& lang) {
  GetLangStrings(lang);
  const auto table = CurrentLangStrings();
  bDiag.caption = (*table)[bDiag.tag == 1 ? STR_DiagStop : STR_DiagStart];
  for (const Translation& t : kTranslations) {
    t.place(*this, (*table)[t.text]);
  }
  chDiag.language = lang;  // the chart's texts are in the language too
  ShowFigures();
  ShowHealth();
}

std::string_view TQorForm::InterfaceLanguage() const { return app_.language == kLangEn ? kLangEn : kLangRu; }

void TQorForm::cbLangChange() {
  const auto* item = cbLang.Selected();
  app_.language = item && item->text == kLanguageEntries[0] ? std::string(kLangRu) : std::string(kLangEn);
  TranslateApp(app_.language);
}
