// What the window does when a started client ends: a box for a failure, nothing for a normal end.
#include "app/form/qor_form_fixture.h"

#include "lang/lang_strings.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace {

class ClientEndTest : public QorFormTest {
 protected:
  // Auto-connect with a fixed entry point, the client started: the idle close is armed.
  TQorForm& Connected(const char* lang) {
    store_.values["language"] = std::string(lang);
    store_.values["full_address"] = std::string("127.0.0.13");
    store_.values["auto_connect"] = 1;
    form_.reset();  // a window stops listening when it goes: the new one listens after it
    TQorForm& f = Create();
    f.eUser.text = "ivanov";
    f.ePassword.text = SecretText("pw");
    f.bConnectClick();
    Serve([&] { return !f.Connecting(); });
    return f;
  }

  // Tells an end as the launcher does, from a thread of its own, and serves the hand-off.
  void End(int code, std::vector<std::string> lines = {}, ClientSigns signs = {}) {
    ClientEnd end;
    end.process_id = 4242;
    end.exit_code = code;
    end.host = "127.0.0.13";
    end.error_lines = std::move(lines);
    end.signs = signs;
    std::thread([&] { launcher_.on_end(end); }).join();
    ui_.RunPending();
  }
};

TEST_F(ClientEndTest, AFailureIsToldInTheWindowsLanguageAndDisarmsTheIdleClose) {
  for (const char* lang : {"ru", "en"}) {
    SCOPED_TRACE(lang);
    host_.messages.clear();
    TQorForm& f = Connected(lang);
    ASSERT_EQ(f.TimerIdle.tag, 1);
    f.AppEventsIdle();
    ASSERT_TRUE(f.TimerIdle.enabled);
    End(154, {"[ERROR] one", "[ERROR] two"});
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, LangStringsFor(lang)[STR_ClientRefused]);
    EXPECT_EQ(host_.messages[0].caption, f.Caption.get());
    EXPECT_EQ(host_.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(f.TimerIdle.tag, 0);
    EXPECT_FALSE(f.TimerIdle.enabled);
    EXPECT_FALSE(host_.timers[FormTimer::Idle].first);
    f.AppEventsIdle();
    EXPECT_FALSE(f.TimerIdle.enabled) << "the idle close must not arm again over the box";
    // The client's last words, with the time, in the diagnostics log.
    const auto& log = f.mDiag.lines;
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "2024-03-05 14:07:09 " + FillText(LangStringsFor(lang)[STR_ClientEndedLog], "154"));
    EXPECT_EQ(log[log.size() - 2], "  [ERROR] one");
    EXPECT_EQ(log.back(), "  [ERROR] two");
  }
}

TEST_F(ClientEndTest, ANormalEndShowsNothingAndKeepsTheIdleCloseArmed) {
  TQorForm& f = Connected("en");
  const std::size_t log_lines = f.mDiag.lines.size();
  for (const int code : {0, 1, 2, 3, 11}) End(code, {"[WARN] something"});
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(f.TimerIdle.tag, 1);
  EXPECT_EQ(f.mDiag.lines.size(), log_lines);
}

TEST_F(ClientEndTest, AnOtherFailureNamesItsCode) {
  Connected("en");
  End(128);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, FillText(LangStringsFor("en")[STR_ClientFailed], "128"));
  EXPECT_NE(host_.messages[0].text.find("(code 128)"), std::string::npos);
}

// Failures told while a box shows never stack: the latest follows the box, the others are dropped.
TEST_F(ClientEndTest, FailuresWhileABoxShowsFollowItOneAtATime) {
  Connected("en");
  int nested = 0;
  host_.while_box_shows = [&] {
    if (nested++ > 0) return;
    End(140);
    End(143);
    End(135);
  };
  End(154);
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[0].text, LangStringsFor("en")[STR_ClientRefused]);
  EXPECT_EQ(host_.messages[1].text, LangStringsFor("en")[STR_ClientAccount]);
  End(131);
  ASSERT_EQ(host_.messages.size(), 3u) << "a later failure opens its own box again";
  EXPECT_EQ(host_.messages[2].text, LangStringsFor("en")[STR_ClientUnreachable]);
}

// A connection that broke off without a word of a log-on: the entry point's RDP service is asked
// before the box says whether it could be reached. A client that asked for the password reached it.
TEST_F(ClientEndTest, WhenTheStatusLeavesItOpenTheEntryPointsServiceIsAskedFirst) {
  const struct {
    const char* what;
    int code;
    ClientSigns signs;
    bool answers;
    LangText text;
    bool asked;
  } cases[] = {
      {"the service answers", 147, {}, true, STR_ClientSecure, true},
      {"the service is silent", 147, {}, false, STR_ClientUnreachable, true},
      {"FreeRDP 3, the service is silent", 141, {}, false, STR_ClientUnreachable, true},
      {"it asked for the password", 147, {.asked_for_password = true}, true, STR_ClientRefused, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_.messages.clear();
    FakeRdpProbe service;
    if (c.answers) service.AlwaysAnswer("127.0.0.13", 4);
    rdp_probe_override_ = &service;
    TQorForm& f = Connected("en");
    f.AppEventsIdle();
    End(c.code, {"[ERROR] transport"}, c.signs);
    EXPECT_EQ(f.TimerIdle.tag, 0) << "disarmed at once, whatever the answer";
    EXPECT_FALSE(f.TimerIdle.enabled);
    ASSERT_TRUE(Serve([&] { return !host_.messages.empty(); }));
    EXPECT_EQ(host_.messages[0].text, LangStringsFor("en")[c.text]);
    EXPECT_EQ(service.Calls("127.0.0.13") > 0, c.asked);
    if (c.asked) EXPECT_EQ(service.LastPort(), kRdpServicePort);
    EXPECT_NE(f.mDiag.Text().find("  [ERROR] transport"), std::string::npos);
    f.FormClose();
    form_.reset();
  }
}

// A client without a printer back end ends right after log-on whenever the file asks for the
// printer: the box says so and names the setting as the window shows it, in its language.
TEST_F(ClientEndTest, APrinterThatCannotBeRedirectedNamesTheSettingThatTurnsItOff) {
  for (const char* lang : {"ru", "en"}) {
    SCOPED_TRACE(lang);
    host_.messages.clear();
    TQorForm& f = Connected(lang);
    End(138, {"[ERROR][com.freerdp.channels.printer.client] - no driver"}, {.printer_failed = true});
    ASSERT_EQ(host_.messages.size(), 1u);
    const std::string& text = host_.messages[0].text;
    EXPECT_EQ(text, FillText(LangStringsFor(lang)[STR_ClientPrinter], LangStringsFor(lang)[STR_cbRedirectprinters]));
    EXPECT_NE(text.find(f.cbRedirectprinters.caption.get()), std::string::npos) << "the setting, as the window names it";
    EXPECT_NE(text.find(LangStringsFor(lang)[STR_tabSettings]), std::string::npos) << "the page it is on";
    EXPECT_EQ(f.TimerIdle.tag, 0);
  }
}

// Asks forever, until the question is stopped.
class StallingProbe : public RdpProbe {
 public:
  RdpTry Try(const std::string&, std::uint16_t, std::uint32_t, std::stop_token stop) override {
    std::mutex mutex;
    std::condition_variable stopped;
    std::stop_callback wake(stop, [&] {
      std::lock_guard lock(mutex);
      stopped.notify_all();
    });
    std::unique_lock lock(mutex);
    stopped.wait(lock, [&] { return stop.stop_requested(); });
    ++tries;
    return {};
  }
  std::atomic<int> tries{0};
};

TEST_F(ClientEndTest, TheCloseStopsAQuestionStillOpenAndTellsNothing) {
  StallingProbe stalling;
  rdp_probe_override_ = &stalling;
  TQorForm& f = Connected("en");
  End(147);
  f.FormClose();  // returns only once the question has stopped
  EXPECT_GE(stalling.tries, 1);
  ui_.RunPending();
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(ClientEndTest, AfterCloseNothingIsToldAndTheWindowStopsListening) {
  TQorForm& f = Connected("en");
  f.FormClose();
  End(154);
  EXPECT_TRUE(host_.messages.empty());
  form_.reset();
  EXPECT_FALSE(launcher_.on_end) << "a destroyed window is still told about clients";
}

}  // namespace
