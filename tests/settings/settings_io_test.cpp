/*
 * Drives LoadSettings and SaveSettings against an in-memory store that records the order of
 * writes, and against the platform's real store through StorePlace. Load fills TRdpSettings,
 * TAppSettings and a fake set of credential boxes, fixing up some stored values on the way; Save
 * writes save_cred, language and auto_connect, then every profile field but winposstr, and adds
 * diag_view and password_not_kept only in the cases the tables list. Remembered passwords go
 * through the stored-password cipher keyed by the vectors' pass phrase and windows-1251.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "session/profile_fields.h"
#include "settings/settings_io.h"
#include "store_place.h"
#include "support/files.h"

namespace {

using Value = std::variant<std::int32_t, std::string>;

// A store in memory that remembers the order of the writes.
class MemoryStore : public SettingsStore {
 public:
  // Each value keeps the type it was written with; a read asking for the other type returns the
  // caller's default.
  std::map<std::string, Value> values;
  // Every write in order, duplicates included, so the exact sequence of a save can be compared.
  std::vector<std::string> writes;

  std::string RegGetString(std::string_view n, std::string_view d) override {
    auto it = values.find(std::string(n));
    return it != values.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                 : std::string(d);
  }
  std::int32_t RegGetInteger(std::string_view n, std::int32_t d) override {
    auto it = values.find(std::string(n));
    return it != values.end() && std::holds_alternative<std::int32_t>(it->second) ? std::get<std::int32_t>(it->second) : d;
  }
  bool RegSetVal(std::string_view n, std::string_view v) override { return Put(n, std::string(v)); }
  bool RegSetVal(std::string_view n, std::int32_t v) override { return Put(n, v); }

 private:
  // Records the name before storing and always reports success, so no save here ever sees a failed
  // write.
  bool Put(std::string_view n, Value v) {
    writes.emplace_back(n);
    values[std::string(n)] = std::move(v);
    return true;
  }
};

// Plain members stand in for the window's controls; tests set and read them directly, the password
// held as SecretText.
struct Boxes : CredentialBoxes {
  std::string user;
  SecretText password;
  bool save_cred = false, auto_connect = false;
  std::string UserText() const override { return user; }
  void SetUserText(const std::string& t) override { user = t; }
  std::string_view PasswordText() const override { return password.view(); }
  void SetPasswordText(SecretText t) override { password = std::move(t); }
  bool SaveCredChecked() const override { return save_cred; }
  void SetSaveCredChecked(bool c) override { save_cred = c; }
  bool AutoConnectChecked() const override { return auto_connect; }
  void SetAutoConnectChecked(bool c) override { auto_connect = c; }
};

const nlohmann::json& Vectors() {
  static const nlohmann::json v = nlohmann::json::parse(ReadText(TestData("settings/stored_passwords.json")));
  return v;
}

// Pairs the vectors' pass phrase with windows-1251, the same key the stored texts in the vectors
// file were made with, so they decipher.
StoredPasswordKey Key() { return {Vectors()["pass_phrase"].get<std::string>(), "windows-1251"}; }

struct Loaded {
  TRdpSettings rdp;
  TAppSettings app;
  Boxes boxes;
};

// Each Load starts from default-constructed structures, so nothing from an earlier Load carries
// over.
Loaded Load(SettingsStore& store) {
  Loaded l;
  LoadSettings(store, l.rdp, l.app, l.boxes, Key());
  return l;
}

void Save(SettingsStore& store, Loaded& l) { SaveSettings(store, l.rdp, l.app, l.boxes, Key()); }

// Load reads winposstr but Save never writes it, so it is left out of the expected sequence.
std::vector<std::string> ExpectedWriteOrder() {
  std::vector<std::string> names = {"save_cred", "language", "auto_connect"};
  for (const auto& f : kProfileFields) {
    if (f.name != "winposstr") names.emplace_back(f.name);
  }
  return names;
}

TEST(SettingsIo, FirstStartLoadsTheDefaultsAndSavesAllButWinposstr) {
  MemoryStore store;
  Loaded l = Load(store);
  EXPECT_EQ(l.rdp, DefaultRdpSettings());
  EXPECT_EQ(l.app.language, "ru");
  EXPECT_FALSE(l.boxes.save_cred);
  EXPECT_FALSE(l.boxes.auto_connect);
  EXPECT_EQ(l.boxes.user, "");
  EXPECT_EQ(l.boxes.password, "");
  Save(store, l);
  EXPECT_THAT(store.writes, ::testing::ElementsAreArray(ExpectedWriteOrder()));
  // One value per distinct name written; neither diag_view nor password_not_kept is among them on
  // a first start.
  EXPECT_EQ(store.values.size(), 54u);
  EXPECT_EQ(store.values.count("diag_view"), 0u) << "the chart was never chosen";
  EXPECT_EQ(store.values.count("winposstr"), 0u);
  EXPECT_EQ(std::get<std::int32_t>(store.values["save_cred"]), 0);
  EXPECT_EQ(std::get<std::int32_t>(store.values["desktopwidth"]), 1280);
  EXPECT_EQ(std::get<std::string>(store.values["domain"]), "kelvane");
  EXPECT_EQ(std::get<std::string>(store.values["full_address"]), "auto");
}

// The same first start against the platform's real store: the registry, or the settings file.
TEST(SettingsIo, FirstStartAgainstTheRealStore) {
  // The place starts empty; every Open returns a new store object, so each Save and the reads
  // after it meet only what reached the store itself.
  StorePlace place;
  Loaded l = Load(*place.Open());
  EXPECT_FALSE(place.Exists()) << "loading creates nothing";
  l.boxes.auto_connect = true;
  Save(*place.Open(), l);
  // Compared unordered: the real store is checked by its set of names, not by the order of the
  // writes.
  EXPECT_THAT(place.ValueNames(), ::testing::UnorderedElementsAreArray(ExpectedWriteOrder())) << place.Where();
  auto store = place.Open();
  for (const auto& f : kProfileFields) {
    if (f.name == "winposstr") {
      EXPECT_EQ(store->RegGetString(f.name, "none"), "none");
    } else if (f.IsInteger()) {
      EXPECT_EQ(store->RegGetInteger(f.name, -99), f.int_default) << f.name;
    } else {
      EXPECT_EQ(store->RegGetString(f.name, "none"), f.text_default) << f.name;
    }
  }
  EXPECT_EQ(store->RegGetInteger("auto_connect", -1), 1);
  EXPECT_EQ(store->RegGetInteger("save_cred", -1), 0);
  EXPECT_EQ(store->RegGetString("language", ""), "ru");
  EXPECT_EQ(store->RegGetString("diag_view", "none"), "none");
  // The 1 written for auto_connect comes back through Load as a checked box.
  EXPECT_TRUE(Load(*store).boxes.auto_connect);
}

// The diagnostics view is written once the chart was chosen, and from then on also when it is the
// log again; a first start never writes it. The stored value decides, of whatever type.
TEST(SettingsIo, TheDiagnosticsViewIsWrittenOnceChosen) {
  const struct {
    const char* what;
    std::optional<Value> stored;
    std::string view;                 // at the close
    std::optional<std::string> saved;  // nothing: not written
  } cases[] = {
      {"never chosen", std::nullopt, "log", std::nullopt},
      {"the chart chosen", std::nullopt, "chart", "chart"},
      {"the chart kept", std::string("chart"), "chart", "chart"},
      {"back to the log", std::string("chart"), "log", "log"},
      {"the log stored", std::string("log"), "log", "log"},
      {"a view of the wrong type", Value{1}, "log", "log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    // The stored value stands for an earlier run, the view for what the window holds at the close.
    if (c.stored) store.values["diag_view"] = *c.stored;
    Loaded l = Load(store);
    l.app.diag_view = c.view;
    Save(store, l);
    // 55 means diag_view was written beside the usual 54: "never chosen" stores nothing and closes
    // on "log", giving 54; an integer stored under diag_view still counts as chosen, so "log" is
    // written and the count is 55.
    EXPECT_EQ(store.values.size(), c.saved ? 55u : 54u);
    if (c.saved) EXPECT_EQ(std::get<std::string>(store.values.at("diag_view")), *c.saved);
  }

  // The real store: 54 values, 55 with the chart, and the log chosen again is kept.
  StorePlace place;
  // One Loaded is kept across these saves while every Save opens its own store object.
  Loaded l = Load(*place.Open());
  Save(*place.Open(), l);
  EXPECT_EQ(place.ValueNames().size(), 54u);
  l.app.diag_view = "chart";
  Save(*place.Open(), l);
  EXPECT_EQ(place.ValueNames().size(), 55u);
  EXPECT_EQ(Load(*place.Open()).app.diag_view, "chart");
  l.app.diag_view = "log";
  Save(*place.Open(), l);
  EXPECT_EQ(place.Open()->RegGetString("diag_view", "none"), "log");
}

TEST(SettingsIo, StoredValuesAreFixedUpAtLoad) {
  struct Case {
    const char* what;
    std::map<std::string, Value> stored;
    std::string language, domain, full_address;
    std::string diag_view = "log";  // the window shows the chart for "chart" only; anything else stays
  };
  // In every row the domain loads as its default whatever was stored; a blank or empty address
  // becomes "auto" while any other text is kept byte for byte, blanks and case included; "EN" is
  // lowered to "en" but an empty language stays empty; a text view is kept as it is and a view of
  // the wrong type becomes "log".
  const Case cases[] = {
      {"upper-case language", {{"language", std::string("EN")}}, "en", "kelvane", "auto"},
      {"foreign domain", {{"domain", std::string("other")}}, "ru", "kelvane", "auto"},
      {"blank address", {{"full_address", std::string("   ")}}, "ru", "kelvane", "auto"},
      {"empty address", {{"full_address", std::string("")}}, "ru", "kelvane", "auto"},
      {"host not in the list, blanks kept", {{"full_address", std::string(" h.example ")}}, "ru", "kelvane", " h.example "},
      {"AUTO is a host name", {{"full_address", std::string("AUTO")}}, "ru", "kelvane", "AUTO"},
      {"empty language stays empty", {{"language", std::string("")}}, "", "kelvane", "auto"},
      {"the chart view", {{"diag_view", std::string("chart")}}, "ru", "kelvane", "auto", "chart"},
      {"a view this version does not know", {{"diag_view", std::string("Graph")}}, "ru", "kelvane", "auto", "Graph"},
      {"a view of the wrong type", {{"diag_view", 1}}, "ru", "kelvane", "auto", "log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    store.values = c.stored;
    Loaded l = Load(store);
    EXPECT_EQ(l.app.language, c.language);
    EXPECT_EQ(l.rdp.domain, c.domain);
    EXPECT_EQ(l.rdp.full_address, c.full_address);
    EXPECT_EQ(l.app.diag_view, c.diag_view);
    Save(store, l);
    EXPECT_EQ(std::get<std::string>(store.values["language"]), c.language);
    // Checked after the save only where a view was stored, since one never stored need not be
    // written.
    if (c.stored.count("diag_view")) EXPECT_EQ(std::get<std::string>(store.values.at("diag_view")), c.diag_view);
    EXPECT_EQ(std::get<std::string>(store.values["domain"]), "kelvane");
    EXPECT_EQ(std::get<std::string>(store.values["full_address"]), c.full_address);
  }
}

// Only some names are fixed up: session_bpp and winposstr pass through unchecked, and the text
// under desktopwidth falls back to 1280 only because the typed read returns its default.
TEST(SettingsIo, OtherValuesPassThroughUnchecked) {
  MemoryStore store;
  store.values = {{"session_bpp", 8}, {"winposstr", std::string("1,2,3")}, {"kdcproxyname", std::string("kdc")},
                  {"desktopwidth", std::string("wrong type")}};
  Loaded l = Load(store);
  EXPECT_EQ(l.rdp.session_bpp, 8);
  EXPECT_EQ(l.rdp.winposstr, "1,2,3");
  EXPECT_EQ(l.rdp.desktopwidth, 1280);
  Save(store, l);
  EXPECT_EQ(std::get<std::int32_t>(store.values["session_bpp"]), 8);
  EXPECT_EQ(std::get<std::string>(store.values["kdcproxyname"]), "kdc");
  EXPECT_EQ(std::get<std::int32_t>(store.values["desktopwidth"]), 1280);
}

// Save trims the blanks and tab around the user name and the blanks around the password, writes
// the trimmed name back into rdp.username, and stores the password enciphered: 9 bytes make a
// 32-byte frame, 44 Base64 characters. Unticking save_cred later blanks both stored values.
TEST(SettingsIo, RememberedCredentialsAreTrimmedEncipheredAndShownAgain) {
  MemoryStore store;
  Loaded l = Load(store);
  l.boxes.save_cred = true;
  l.boxes.user = "  ivan.petrov\t";
  l.boxes.password = SecretText(" pass word ");
  Save(store, l);
  EXPECT_EQ(std::get<std::int32_t>(store.values["save_cred"]), 1);
  EXPECT_EQ(std::get<std::string>(store.values["username"]), "ivan.petrov");
  EXPECT_EQ(l.rdp.username, "ivan.petrov");
  const std::string stored = std::get<std::string>(store.values["password_51"]);
  EXPECT_EQ(stored.size(), 44u);
  EXPECT_EQ(stored.find("pass"), std::string::npos);
  EXPECT_EQ(DecipherStoredPassword(stored, Key(), nullptr), "pass word");

  Loaded again = Load(store);
  EXPECT_TRUE(again.boxes.save_cred);
  EXPECT_EQ(again.boxes.user, "ivan.petrov");
  EXPECT_EQ(again.boxes.password, "pass word");

  again.boxes.save_cred = false;
  Save(store, again);
  EXPECT_EQ(std::get<std::string>(store.values["username"]), "");
  EXPECT_EQ(std::get<std::string>(store.values["password_51"]), "");
  EXPECT_EQ(std::get<std::int32_t>(store.values["save_cred"]), 0);
}

// A save_cred of 5 still counts as remembered; with 0 the stored name and password are present yet
// not shown.
TEST(SettingsIo, StoredCredentialsAreShownOnlyWhileRemembered) {
  const auto& v = Vectors()["vectors"][0];
  for (const bool remembered : {true, false}) {
    MemoryStore store;
    store.values = {{"save_cred", remembered ? 5 : 0}, {"username", std::string("anna")},
                    {"password_51", v["stored"].get<std::string>()}};
    Loaded l = Load(store);
    EXPECT_EQ(l.boxes.save_cred, remembered);
    EXPECT_EQ(l.boxes.user, remembered ? "anna" : "");
    EXPECT_EQ(l.boxes.password, remembered ? v["password"].get<std::string>() : "");
  }
}

TEST(SettingsIo, ADamagedStoredPasswordLeavesTheBoxEmptyAndTheUserShown) {
  // Each of these fails to decipher; Load swallows the failure and empties only the password box.
  for (const std::string damaged : {"not base64!", "QUJD", "eJUB/3FAa42jFG22iOOGE3tlLlLOBhEW", "é"}) {
    SCOPED_TRACE(damaged);
    MemoryStore store;
    store.values = {{"save_cred", 1}, {"username", std::string("anna")}, {"password_51", damaged}};
    Loaded l = Load(store);
    EXPECT_EQ(l.boxes.user, "anna");
    EXPECT_EQ(l.boxes.password, "");
  }
}

// Enciphering fails when the platform's crypto is missing or broken: the password remembered
// before stays stored rather than being replaced by nothing; the user name is saved as usual.
TEST(SettingsIo, APasswordThatCannotBeEncipheredKeepsTheStoredOne) {
  const auto& v = Vectors()["vectors"][0];
  const std::string before = v["stored"].get<std::string>();
  MemoryStore store;
  store.values = {{"save_cred", 1}, {"username", std::string("anna")}, {"password_51", before}};
  Loaded l = Load(store);
  ASSERT_EQ(l.boxes.password, v["password"].get<std::string>());
  l.boxes.user = "anna.k";
  l.boxes.password = SecretText("changed in the window");
  // An encipher hook that returns an empty string counts as failing, and the save then leaves
  // password_51 as it was.
  const StoredPasswordEncipher failing = [](std::string_view, const StoredPasswordKey&) { return std::string(); };
  SaveSettings(store, l.rdp, l.app, l.boxes, Key(), failing);
  EXPECT_EQ(std::get<std::string>(store.values["password_51"]), before);
  EXPECT_EQ(std::get<std::string>(store.values["username"]), "anna.k");
  EXPECT_EQ(Load(store).boxes.password, v["password"].get<std::string>()) << "still opens at the next start";

  l.boxes.save_cred = false;  // forgetting the credentials needs no cipher
  SaveSettings(store, l.rdp, l.app, l.boxes, Key(), failing);
  EXPECT_EQ(std::get<std::string>(store.values["password_51"]), "");
}

// A password the code page cannot hold would come back as another one: it is not remembered at all,
// not even as the one stored before; the user name is.
TEST(SettingsIo, APasswordTheCodePageCannotHoldIsNotRemembered) {
  const auto& v = Vectors()["vectors"][0];
  MemoryStore store;
  store.values = {{"save_cred", 1}, {"username", std::string("anna")}, {"password_51", v["stored"].get<std::string>()}};
  Loaded l = Load(store);
  ASSERT_EQ(l.boxes.password, v["password"].get<std::string>());
  l.boxes.user = "anna.k";
  l.boxes.password = SecretText("пароль€密码");  // windows-1251 holds the first seven, not the last two
  Save(store, l);
  // The earlier stored password is blanked too, yet save_cred stays 1.
  EXPECT_EQ(std::get<std::string>(store.values["password_51"]), "");
  EXPECT_EQ(std::get<std::int32_t>(store.values["save_cred"]), 1);
  Loaded again = Load(store);
  EXPECT_EQ(again.boxes.user, "anna.k");
  EXPECT_EQ(again.boxes.password, "");
}

// "password_not_kept" says the user has been told that the password cannot be remembered: it stays
// until a password is remembered again, and is written only once there is something to say.
TEST(SettingsIo, BeingToldThatThePasswordCannotBeKeptLastsUntilOneIsKept) {
  const struct {
    const char* what;
    std::optional<std::int32_t> stored;
    std::int32_t told_now;   // what the window set while it ran
    const char* password;
    bool remember;
    std::optional<std::int32_t> saved;  // nothing: not written
  } cases[] = {
      {"never told, a password kept", std::nullopt, 0, "plain", true, std::nullopt},
      {"told in this run", std::nullopt, 1, "密码", true, 1},
      {"told before, not kept again", 1, 1, "密码", true, 1},
      {"told before, an empty box", 1, 1, "", true, 1},
      {"told before, credentials not remembered", 1, 1, "密码", false, 1},
      {"told before, a password kept", 1, 1, "plain", true, 0},
      {"kept before, kept again", 0, 0, "plain", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    if (c.stored) store.values["password_not_kept"] = *c.stored;
    Loaded l = Load(store);
    // Load reads an absent value as 0.
    EXPECT_EQ(l.app.password_not_kept, c.stored.value_or(0));
    l.app.password_not_kept = c.told_now;
    l.boxes.save_cred = c.remember;
    l.boxes.password = SecretText(c.password);
    Save(store, l);
    // 55 when password_not_kept was written: "told before, a password kept" turns a stored 1 into
    // 0, while "never told, a password kept" writes nothing and leaves 54.
    EXPECT_EQ(store.values.size(), c.saved ? 55u : 54u);
    if (c.saved) EXPECT_EQ(std::get<std::int32_t>(store.values.at("password_not_kept")), *c.saved);
  }
}

// "winposstr" is read though never written, and "diag_view" and "password_not_kept" are written only
// once they matter: all are the connector's own, never values from other hands that a save may drop
// to make room.
TEST(SettingsIo, EveryNameTheConnectorReadsIsItsOwn) {
  // The count check makes sure the set holds nothing beyond the written names and these three.
  const auto names = ConnectorValueNames();
  EXPECT_TRUE(names.contains("winposstr"));
  EXPECT_TRUE(names.contains("diag_view"));
  for (const std::string& name : ExpectedWriteOrder()) EXPECT_TRUE(names.contains(name)) << name;
  EXPECT_TRUE(names.contains("password_not_kept"));
  EXPECT_EQ(names.size(), ExpectedWriteOrder().size() + 3);
}

}  // namespace
