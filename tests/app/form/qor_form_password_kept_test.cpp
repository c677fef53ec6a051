// A remembered password is never a corrupted one: what the code page of the stored form cannot hold
// is not remembered at all, the user hears of it once, and no client ever gets a "?" in its place.
// Against the platform's real store: the settings file on Linux, the registry on Windows.
#include <algorithm>
#include <set>

#include "app/form/qor_form_fixture.h"
#include "app/form/system_code_page.h"
#include "lang/lang_strings.h"
#include "settings/store_place.h"

namespace {

struct PasswordCase {
  const char* what;
  const char* password;
  std::set<std::string> held_by;  // the code pages that hold every character of it
};

const PasswordCase kPasswords[] = {
    {"ASCII", "plain-Pass1", {"windows-1251", "windows-1252"}},
    {"Cyrillic", "пароль", {"windows-1251"}},
    {"the euro sign", "price€5", {"windows-1251", "windows-1252"}},
    {"e acute", "café", {"windows-1252"}},
    {"CJK", "密码", {}},
    {"an emoji", "key🔑", {}},
    {"all of them", "пароль€密码", {}},
};

// Whether the table knows what the code page holds.
bool KnownCodePage(const std::string& code_page) {
  return code_page == "windows-1251" || code_page == "windows-1252";
}

class PasswordKeptTest : public QorFormTest {
 protected:
  // One run of the window against the real store: created, `use`d, closed by the user.
  template <typename Use>
  void Run(const StorePlace& place, Use use) {
    const std::unique_ptr<SettingsStore> store = place.Open();
    store_override_ = store.get();
    rdp_ = DefaultRdpSettings();
    app_ = DefaultAppSettings();
    TQorForm& f = Create();
    use(f);
    ui_.RunPending();
    f.FormCloseQuery();
    f.FormClose();
    form_.reset();
    store_override_ = nullptr;
  }

  void ConnectTo(TQorForm& f, std::size_t launches) {
    f.cbServer.item_index = 1;
    f.cbServerChange();
    f.bConnectClick();
    ASSERT_TRUE(Serve([&] { return launcher_.requests.size() >= launches; }));
    EXPECT_EQ(launcher_.requests.size(), launches);
  }

  int TimesTold() const {
    return static_cast<int>(std::count_if(host_.messages.begin(), host_.messages.end(), [](const ShownMessage& m) {
      return m.text == Str(STR_PasswordNotKept);
    }));
  }
};

TEST_F(PasswordKeptTest, WhatTheCodePageHoldsIsRememberedAndTheRestIsToldOnceAndNeverSent) {
  for (const std::string& code_page : CodePagesToTry()) {
    if (!KnownCodePage(code_page)) GTEST_SKIP() << "the system's ANSI code page is " << code_page << "; the table knows 1251 and 1252";
    config_.ansi_code_page = code_page;
    for (const PasswordCase& c : kPasswords) {
      SCOPED_TRACE(code_page + ", " + c.what);
      const bool held = c.held_by.count(code_page) > 0;
      StorePlace place;
      launcher_.requests.clear();
      host_.messages.clear();

      // Typed, "remember" and auto-connect ticked, connected twice, closed.
      Run(place, [&](TQorForm& f) {
        f.eUser.text = "anna";
        f.ePassword.text = SecretText(c.password);
        f.cbSaveCred.checked = true;
        f.cbAutoConnect.checked = true;
        ConnectTo(f, 1);
        EXPECT_EQ(TimesTold(), held ? 0 : 1) << "told at the first Connect";
        ConnectTo(f, 2);
      });
      EXPECT_EQ(TimesTold(), held ? 0 : 1) << "told once: not at the second Connect, not at the close";

      // The next start connects by itself with what was remembered.
      host_.messages.clear();
      Run(place, [&](TQorForm& f) {
        EXPECT_EQ(f.eUser.text.get(), "anna");
        EXPECT_EQ(f.ePassword.text->view(), held ? c.password : "");
        f.FormActivate();
        if (held) {
          ASSERT_TRUE(Serve([&] { return launcher_.requests.size() >= 3; }));
          return;
        }
        EXPECT_EQ(launcher_.requests.size(), 2u) << "an empty password box starts no client";
        // Typed again at this start: the user knows already.
        f.ePassword.text = SecretText(c.password);
        ConnectTo(f, 3);
      });
      EXPECT_EQ(TimesTold(), 0) << "no box at the next start";
      for (const ClientLaunchRequest& r : launcher_.requests) EXPECT_EQ(r.password.view(), c.password);
    }
  }
}

// The user's own close tells, in the window's language, when no Connect has; a close the program
// makes itself (the idle close after an auto-connect) shows no box that would stop it, and the
// user is told at their next Connect instead.
TEST_F(PasswordKeptTest, TheUsersCloseTellsAndTheIdleCloseLeavesItToTheNextConnect) {
  if (!KnownCodePage(CodePagesToTry().front())) GTEST_SKIP() << "the table knows 1251 and 1252 only";
  const std::string unheld = CodePagesToTry().front() == "windows-1252" ? "пароль" : "café";
  config_.ansi_code_page = CodePagesToTry().front();
  for (const char* language : {"ru", "en"}) {
    SCOPED_TRACE(language);
    StorePlace place;
    place.Open()->RegSetVal("language", std::string_view(language));
    host_.messages.clear();
    Run(place, [&](TQorForm& f) {
      f.eUser.text = "anna";
      f.ePassword.text = SecretText(unheld);
      f.cbSaveCred.checked = true;
    });
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, LangStringsFor(language)[STR_PasswordNotKept]);
    EXPECT_EQ(host_.messages[0].icon, MessageIcon::Warning);
    Run(place, [&](TQorForm& f) { EXPECT_EQ(f.ePassword.text->view(), ""); });
    EXPECT_EQ(host_.messages.size(), 1u) << "told once";
  }

  StorePlace place;
  host_.messages.clear();
  launcher_.requests.clear();
  Run(place, [&](TQorForm& f) {
    f.eUser.text = "anna";
    f.ePassword.text = SecretText(unheld);
    f.cbAutoConnect.checked = true;
    ConnectTo(f, 1);  // "remember" off: nothing to tell
    f.cbSaveCred.checked = true;
    f.AppEventsIdle();
    f.TimerIdleTimer();
    EXPECT_EQ(host_.closes, 1);
  });
  EXPECT_TRUE(host_.messages.empty()) << "the idle close shows no box";
  Run(place, [&](TQorForm& f) {
    EXPECT_EQ(f.eUser.text.get(), "anna");
    EXPECT_EQ(f.ePassword.text->view(), "");
    f.ePassword.text = SecretText(unheld);
    ConnectTo(f, 2);
  });
  EXPECT_EQ(TimesTold(), 1);
}

// The box's own loop may run the session's end, which closes the window: the Connect then starts
// nothing.
TEST_F(PasswordKeptTest, ASessionEndWhileTheBoxShowsStartsNoClient) {
  config_.ansi_code_page = CodePagesToTry().front();
  TQorForm& f = Create();
  f.eUser.text = "anna";
  f.ePassword.text = SecretText("key🔑");
  f.cbSaveCred.checked = true;
  f.cbServer.item_index = 1;
  f.cbServerChange();
  host_.while_box_shows = [&f] { f.FormClose(); };
  f.bConnectClick();
  ui_.RunPending();
  EXPECT_EQ(TimesTold(), 1);
  EXPECT_TRUE(launcher_.requests.empty());
  EXPECT_FALSE(f.Connecting());
  EXPECT_EQ(std::get<std::string>(store_.values.at("password_51")), "");
}

}  // namespace
