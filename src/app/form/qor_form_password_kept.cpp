// A password that "remember" cannot keep: the code page of its stored form lacks a character, so
// the save remembers none (settings_io.h). The user hears of it once, when it matters: at Connect
// or at their own close with "remember" on, never at a start.
#include "app/form/qor_form.h"

#include "common/text.h"
#include "lang/lang_strings.h"

void TQorForm::TellIfPasswordNotKept() {
  if (app_.password_not_kept != 0 || !cbSaveCred.checked) return;
  const std::string_view password = text::TrimmedView(ePassword.text->view());
  if (password.empty() || StoredPasswordComesBackWhole(password, PasswordKey())) return;
  app_.password_not_kept = 1;  // saved with the settings: told once, not at every start
  s_.host.ShowMessage(Str(STR_PasswordNotKept), Caption, MessageIcon::Warning);
}

void TQorForm::FormCloseQuery() {
  if (!closed_ && !closing_itself_) TellIfPasswordNotKept();
}
