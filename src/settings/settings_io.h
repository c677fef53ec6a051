#pragma once

// Loading the settings when the main window is created and saving them when it closes.
//
// Load does, in order:
//   1. "language", lower-cased, into app.language;
//   2. the 52 profile fields in their load order, each with its default;
//   3. "save_cred", "auto_connect" and "diag_view" (the diagnostics page's view) into `app`;
//   4. checks the two boxes from them (from here on the boxes carry these settings);
//   5. forces `domain`;
//   6. when credentials are remembered, shows the user name and the deciphered password (a stored
//      password that does not decipher leaves the password box empty, silently);
//   and the fix-up of full_address: blank becomes "auto", anything else stays as stored.
// The window then does the rest itself, in this order: sets the language list and its texts from
// app.language; sets the six option boxes, the window-size, colour and key lists from the profile
// (checking a box runs its handler); selects the entry point that matches full_address.
//
// Save refreshes username and password_51 from the boxes (or empties them when credentials are not
// remembered) and writes 54 values, never "winposstr", as one batch of the store; "diag_view" and
// "password_not_kept" follow, each written once it is not the default or a value of that name is
// already stored. When the password cannot be enciphered (the platform's crypto is missing or
// broken), the stored one is kept rather than replaced by nothing. A password that would not come
// back whole from the code page of the stored form is not remembered at all: password_51 is emptied,
// the user name and the rest are saved. Neither reports anything: a value that cannot be read has
// its default, a write that fails is skipped.

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "common/secret_text.h"
#include "session/rdp_settings.h"
#include "settings/settings_store.h"

// The four boxes of the main window that the settings read and fill.
class CredentialBoxes {
 public:
  virtual ~CredentialBoxes() = default;
  virtual std::string UserText() const = 0;          // eUser
  virtual void SetUserText(const std::string& text) = 0;
  virtual std::string_view PasswordText() const = 0;  // ePassword, read in place: never copied
  virtual void SetPasswordText(SecretText text) = 0;
  virtual bool SaveCredChecked() const = 0;          // cbSaveCred
  virtual void SetSaveCredChecked(bool checked) = 0;
  virtual bool AutoConnectChecked() const = 0;       // cbAutoConnect
  virtual void SetAutoConnectChecked(bool checked) = 0;
};

// What the stored-password cipher needs: the deployment's pass phrase (AppGuid) and, where the
// system has none, the ANSI code page.
struct StoredPasswordKey {
  std::string pass_phrase;
  std::string ansi_code_page;
};

void LoadSettings(SettingsStore& store, TRdpSettings& rdp, TAppSettings& app, CredentialBoxes& boxes,
                  const StoredPasswordKey& key);

// Whether the password in the box (trimmed, as it is remembered) would come back from the stored form
// as it is. One that would not, because the code page cannot hold a character of it, is remembered
// as none rather than as another password.
bool StoredPasswordComesBackWhole(std::string_view password, const StoredPasswordKey& key);

// The stored form of a password, and back. Decipher gives the empty text for anything that does not
// decipher; Encipher gives the empty text if the platform's crypto fails, never the password itself.
std::string EncipherStoredPassword(std::string_view password, const StoredPasswordKey& key);

// `encipher` is EncipherStoredPassword but for tests of a failing platform.
using StoredPasswordEncipher = std::string (*)(std::string_view password, const StoredPasswordKey& key);
void SaveSettings(SettingsStore& store, TRdpSettings& rdp, const TAppSettings& app, const CredentialBoxes& boxes,
                  const StoredPasswordKey& key, StoredPasswordEncipher encipher = EncipherStoredPassword);

// Every name the connector reads or writes ("winposstr" among them): never values from other hands.
std::set<std::string, std::less<>> ConnectorValueNames();
SecretText DecipherStoredPassword(std::string_view stored, const StoredPasswordKey& key, bool* ok);
