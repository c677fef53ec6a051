#include "settings/settings_io.h"

#include "common/secure_wipe.h"
#include "common/text.h"
#include "session/profile_fields.h"
#include "settings/ansi_code_page.h"
#include "settings/password_cipher.h"

namespace {

void LoadField(SettingsStore& store, const ProfileField& f, TRdpSettings& rdp) {
  if (f.IsInteger()) {
    rdp.*f.int_member = store.RegGetInteger(f.name, f.int_default);
  } else {
    rdp.*f.text_member = store.RegGetString(f.name, f.text_default);
  }
}

void SaveField(SettingsStore& store, const ProfileField& f, const TRdpSettings& rdp) {
  if (f.IsInteger()) {
    store.RegSetVal(f.name, rdp.*f.int_member);
  } else {
    store.RegSetVal(f.name, std::string_view(rdp.*f.text_member));
  }
}

// Whether the store holds a value of that name, of either type: a missing one reads as each default.
bool IsStored(SettingsStore& store, std::string_view name) {
  return store.RegGetString(name, "a") == store.RegGetString(name, "b") ||
         store.RegGetInteger(name, 0) == store.RegGetInteger(name, 1);
}

}  // namespace

bool StoredPasswordComesBackWhole(std::string_view password, const StoredPasswordKey& key) {
  return RoundTripsThroughCodePage(text::TrimmedView(password), key.ansi_code_page);
}

std::string EncipherStoredPassword(std::string_view password, const StoredPasswordKey& key) {
  try {
    TPasswordCipher cipher(key.ansi_code_page);
    cipher.SetCipherMode(cmCBC);
    cipher.SetKeySize(ks256);
    cipher.GenerateKey(key.pass_phrase);
    return cipher.EncryptString(password);
  } catch (...) {
    return {};
  }
}

SecretText DecipherStoredPassword(std::string_view stored, const StoredPasswordKey& key, bool* ok) {
  if (ok) *ok = false;
  try {
    TPasswordCipher cipher(key.ansi_code_page);
    cipher.SetCipherMode(cmCBC);
    cipher.SetKeySize(ks256);
    cipher.GenerateKey(key.pass_phrase);
    std::string deciphered = cipher.DecryptString(stored);
    SecretText password(deciphered);
    SecureWipe(deciphered.data(), deciphered.size());
    if (ok) *ok = true;
    return password;
  } catch (...) {
    return {};
  }
}

void LoadSettings(SettingsStore& store, TRdpSettings& rdp, TAppSettings& app, CredentialBoxes& boxes,
                  const StoredPasswordKey& key) {
  SettingsBatch snapshot(store);  // the file store then reads its file once, not 56 times
  app.language = text::ToLowerAscii(store.RegGetString(kLanguageName, kLanguageDefault));
  for (const ProfileField& f : kProfileFields) LoadField(store, f, rdp);
  app.save_cred = store.RegGetInteger(kSaveCredName, kSaveCredDefault);
  app.auto_connect = store.RegGetInteger(kAutoConnectName, kAutoConnectDefault);
  app.diag_view = store.RegGetString(kDiagViewName, kDiagViewDefault);
  app.password_not_kept = store.RegGetInteger(kPasswordNotKeptName, kPasswordNotKeptDefault);
  boxes.SetSaveCredChecked(app.save_cred != 0);
  boxes.SetAutoConnectChecked(app.auto_connect != 0);
  rdp.domain = std::string(kForcedDomain);
  if (boxes.SaveCredChecked()) {
    boxes.SetUserText(rdp.username);
    if (!rdp.password_51.empty()) {
      bool ok = false;
      SecretText password = DecipherStoredPassword(rdp.password_51, key, &ok);
      if (ok) boxes.SetPasswordText(std::move(password));
    }
  }
  if (text::IsBlank(rdp.full_address)) rdp.full_address = std::string(kAutoAddress);
}

void SaveSettings(SettingsStore& store, TRdpSettings& rdp, const TAppSettings& app, const CredentialBoxes& boxes,
                  const StoredPasswordKey& key, StoredPasswordEncipher encipher) {
  SettingsBatch batch(store);
  bool told_not_kept = app.password_not_kept != 0;
  if (boxes.SaveCredChecked()) {
    store.RegSetVal(kSaveCredName, std::int32_t{1});
    rdp.username = text::Trim(boxes.UserText());
    const std::string_view password = text::TrimmedView(boxes.PasswordText());
    if (!StoredPasswordComesBackWhole(password, key)) {
      // It would come back as another password, and be sent as if right: none is better.
      rdp.password_51.clear();
    } else {
      // Enciphering never gives the empty text when it works, so empty means it failed: the
      // password remembered before is better than none.
      std::string stored = encipher(password, key);
      if (!stored.empty()) rdp.password_51 = std::move(stored);
      // A password is remembered again: a later one that cannot be is worth telling once more.
      if (!password.empty()) told_not_kept = false;
    }
  } else {
    rdp.username.clear();
    rdp.password_51.clear();
    store.RegSetVal(kSaveCredName, std::int32_t{0});
  }
  store.RegSetVal(kLanguageName, std::string_view(app.language));
  store.RegSetVal(kAutoConnectName, std::int32_t{boxes.AutoConnectChecked() ? 1 : 0});
  // The chart choice is kept once made, a return to the log included; a window that never made it
  // leaves the same values as one without a chart.
  if (app.diag_view != kDiagViewDefault || IsStored(store, kDiagViewName)) {
    store.RegSetVal(kDiagViewName, std::string_view(app.diag_view));
  }
  if (told_not_kept || IsStored(store, kPasswordNotKeptName)) {
    store.RegSetVal(kPasswordNotKeptName, std::int32_t{told_not_kept ? 1 : 0});
  }
  for (const ProfileField& f : kProfileFields) {
    if (f.name != kNeverSavedField) SaveField(store, f, rdp);
  }
  batch.Commit();
}

std::set<std::string, std::less<>> ConnectorValueNames() {
  std::set<std::string, std::less<>> names{std::string(kSaveCredName), std::string(kAutoConnectName),
                                           std::string(kLanguageName), std::string(kDiagViewName),
                                           std::string(kPasswordNotKeptName)};
  for (const ProfileField& f : kProfileFields) names.emplace(f.name);
  return names;
}
