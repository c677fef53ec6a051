// The close never waits on the network: with the update server and the name server both silent,
// FormClose returns, and the settings were saved before any worker was stopped.
#include "app/form/qor_form_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "net/silent_resolver.h"

namespace {

class CloseTest : public QorFormTest {
 protected:
  CloseTest() {
    // Names only: every ping must ask the (silent) resolver.
    config_.entry_points = {"rd1.silent.test", "rd2.silent.test", "rd3.silent.test",
                            "rd4.silent.test", "rd5.silent.test", "rd6.silent.test"};
    config_.excluded_entry_point = "rd2.silent.test";
    config_.reference_host = "reference.silent.test";
    http_.silent = true;
  }

  SilentResolver resolver_;
  std::unique_ptr<IcmpEcho> echo_of_system_ = MakeSystemIcmpEcho(resolver_.Lookups());
};

TEST_F(CloseTest, CloseReturnsWithSettingsSavedWhileServerAndResolverAreSilent) {
  store_.values = {{"full_address", std::string("auto")}, {"save_cred", 1}, {"username", std::string("u")}};
  echo_override_ = echo_of_system_.get();
  TQorForm& f = Create();
  f.ePassword.text = SecretText("pw");
  f.FormShow();
  f.TimerDiagTimer();
  // Diagnostics need a host first; it cannot be found, so they stop and the update check follows.
  ASSERT_TRUE(Serve([&] { return http_.Asked(); }));
  ASSERT_TRUE(f.UpdateCheckPending());
  f.bDiagClick();  // diagnostics again: a new measurement, blocked in lookups
  f.bConnectClick();  // and a connect measuring too
  ASSERT_TRUE(f.Connecting());
  ASSERT_TRUE(Serve([&] { return resolver_.Asked() > 0; }));

  f.FormClose();  // returns: nothing joined waits on the resolver or the server

  EXPECT_EQ(store_.values.size(), 54u);
  EXPECT_EQ(std::get<std::string>(store_.values.at("username")), "u");
  EXPECT_NE(std::get<std::string>(store_.values.at("password_51")), "");
  EXPECT_FALSE(f.DiagnosticsWorkersExist());
  EXPECT_TRUE(launcher_.requests.empty());
  form_.reset();
  EXPECT_TRUE(host_.questions.empty());
}

// The store is written before anything else happens at close: a close that then crashed or hung
// would still have kept the settings.
TEST_F(CloseTest, TheSettingsAreSavedBeforeAnyWorkerIsStopped) {
  echo_override_ = echo_of_system_.get();
  TQorForm& f = Create();
  f.eUser.text = "someone";
  f.FormShow();
  f.TimerDiagTimer();
  ASSERT_TRUE(Serve([&] { return http_.Asked(); }));
  std::size_t stored_when_asked = 0;
  http_.on_cancel = [&] { stored_when_asked = store_.values.size(); };
  f.FormClose();
  EXPECT_EQ(stored_when_asked, 54u) << "the update request was cancelled before the settings were saved";
}

// A store that fails as the close writes to it (the registry key taken away, the disk full): the
// close still deletes the connection file, stops and joins every worker and turns the timers off,
// and then the failure reaches the caller, which tells the user.
TEST_F(CloseTest, ASaveThatThrowsStillEndsEveryWorkerAndDeletesTheConnectionFile) {
  struct FailingStore : MemoryStore {
    bool RegSetVal(std::string_view, std::string_view) override { throw std::runtime_error("the store is gone"); }
    bool RegSetVal(std::string_view, std::int32_t) override { throw std::runtime_error("the store is gone"); }
  } failing;
  store_override_ = &failing;
  failing.values = {{"full_address", std::string("127.0.0.13")}};
  echo_.rtt = {{"127.0.0.13", 2}, {"127.0.0.8", 3}};
  TQorForm& f = Create();
  f.eUser.text = "u";
  f.ePassword.text = SecretText("pw");
  f.bConnectClick();
  ASSERT_EQ(launcher_.requests.size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(ConnectionFile()));
  bool update_cancelled = false;
  http_.on_cancel = [&] { update_cancelled = true; };
  f.FormShow();
  f.TimerDiagTimer();
  ASSERT_TRUE(Serve([&] { return http_.Asked() && f.DiagnosticsWorkersExist(); }));

  EXPECT_THROW(f.FormClose(), std::runtime_error);

  EXPECT_FALSE(std::filesystem::exists(ConnectionFile()));
  EXPECT_FALSE(f.DiagnosticsWorkersExist());
  EXPECT_TRUE(update_cancelled) << "the update check was left waiting on its server";
  EXPECT_FALSE(host_.timers[FormTimer::Idle].first);
  EXPECT_FALSE(host_.timers[FormTimer::Diag].first);
}

}  // namespace

// A box that a worker's result opens may run the close inside its own loop (the session ends while
// it shows). The close joins the workers, so none of them may still wait for the box: the test
// finishes only if the worker that delivered the result has gone on.
class BoxTest : public QorFormTest {};

TEST_F(BoxTest, TheCloseRunFromABoxThatAWorkersResultOpenedFinishesAndSaves) {
  struct Case {
    const char* name;
    std::function<void(TQorForm&)> open_the_box;
  };
  const Case cases[] = {
      {"the client-start failure after the automatic choice",
       [this](TQorForm& f) {
         launcher_.result = {false, "no client", {}};
         f.bConnectClick();
       }},
      {"the update question after diagnostics started",
       [this](TQorForm& f) {
         http_.response = {200, "1.0.0.13"};
         f.FormShow();
         f.TimerDiagTimer();
       }},
      {"a client's failure box",
       [this](TQorForm&) {
         ClientEnd end;
         end.exit_code = 154;
         std::thread([&] { launcher_.on_end(end); }).join();
       }},
  };
  // Linux offers an update only where the deployment names its download.
  config_.linux_download_url = "http://127.0.0.1:1/brannoway_{version}.deb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echo_.rtt = {{"127.0.0.13", 2}, {"127.0.0.14", 1}};
    store_.values = {{"save_cred", 1}, {"username", std::string("u")}, {"full_address", std::string("auto")}};
    TQorForm& f = Create();
    f.ePassword.text = SecretText("pw");
    bool closed_in_box = false;
    host_.while_box_shows = [&] {
      f.FormClose();
      closed_in_box = true;
    };
    c.open_the_box(f);
    ASSERT_TRUE(Serve([&] { return closed_in_box; }));
    EXPECT_EQ(store_.values.size(), 54u);
    EXPECT_FALSE(f.DiagnosticsWorkersExist());
    form_.reset();
    store_.values.clear();
  }
}
