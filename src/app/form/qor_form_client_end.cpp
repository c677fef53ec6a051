// The end of a started RDP client. A client that reports nothing itself (FreeRDP) is watched by
// its launcher; when it ends in failure the window says why, in its own language, and the idle
// close is disarmed, so the window never closes itself over that box.
#include "app/form/qor_form.h"

#include <utility>

#include "lang/lang_strings.h"
#include "net/rdp_probe.h"

namespace {

// The box's text for a failure; empty for a normal end.
std::string FailureText(const ClientEnd& end) {
  switch (CauseOf(end)) {
    case ClientEndCause::Normal: return {};
    case ClientEndCause::Refused: return Str(STR_ClientRefused);
    case ClientEndCause::Account: return Str(STR_ClientAccount);
    case ClientEndCause::Unreachable: return Str(STR_ClientUnreachable);
    case ClientEndCause::Secure: return Str(STR_ClientSecure);
    case ClientEndCause::NoDisplay: return Str(STR_NoDisplay);
    case ClientEndCause::Printer: return FillText(Str(STR_ClientPrinter), Str(STR_cbRedirectprinters));
    case ClientEndCause::Other: break;
  }
  return FillText(Str(STR_ClientFailed), EndCodeText(end));
}

}  // namespace

// The launcher tells from its own thread; the news is handed to the UI thread, and dropped once
// this window is gone.
void TQorForm::WatchClientEnds() {
  std::weak_ptr<bool> alive = alive_;
  s_.backends.launcher.WatchEnds([this, alive, &ui = s_.ui](ClientEnd end) {
    try {
      ui.Post([this, alive, end = std::move(end)] {
        if (auto a = alive.lock(); a && *a) ClientEnded(end);
      });
    } catch (...) {
      // No memory for the hand-off: this end goes untold.
    }
  });
}

void TQorForm::ClientEnded(const ClientEnd& end) {
  if (closed_) return;
  if (NeedsServiceAnswer(end)) {
    // A failure whatever the service says; which one it is waits for the answer.
    DisarmIdleClose();
    AskServiceThenTell(end);
    return;
  }
  std::string text = FailureText(end);
  if (text.empty()) return;
  // What the client said last goes to the diagnostics log, with the time.
  mDiag.Append(FormatTimestamp(s_.clock()) + " " + FillText(Str(STR_ClientEndedLog), EndCodeText(end)));
  for (const std::string& line : end.error_lines) mDiag.Append("  " + line);
  DisarmIdleClose();
  ShowClientFailure(std::move(text));
}

// A client that failed is a Connect that failed.
void TQorForm::DisarmIdleClose() {
  SetTimer(TimerIdle, FormTimer::Idle, false);
  TimerIdle.tag = 0;
}

// The entry point's RDP service is asked off the UI thread; the end comes back with its answer.
// The close stops the question: a probe ends within a slice of its waits, a name lookup is
// abandoned.
void TQorForm::AskServiceThenTell(ClientEnd end) {
  std::unique_ptr<RdpProbe> probe = s_.rdp_probe ? s_.rdp_probe() : nullptr;
  if (!probe) {
    end.service_answered = false;
    ClientEnded(end);
    return;
  }
  std::erase_if(service_questions_, [](const ServiceQuestion& q) { return q.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<bool> alive = alive_;
  std::jthread worker([this, alive, done, probe = std::move(probe), end = std::move(end), &ui = s_.ui](
                          std::stop_token stop) mutable {
    const TPingValues answers = ProbeRdpService(*probe, end.host, kRdpServicePort, stop);
    end.service_answered = answers.PingErrorCount < answers.PingCount;
    try {
      ui.Post([this, alive, end = std::move(end)] {
        if (auto a = alive.lock(); a && *a) ClientEnded(end);
      });
    } catch (...) {
      // No memory for the hand-off: this end goes untold.
    }
    done->store(true);
  });
  service_questions_.push_back({std::move(worker), std::move(done)});
}

// One box at a time: a failure told while a box shows follows it, and a later one replaces a
// failure still waiting, so boxes never pile up.
void TQorForm::ShowClientFailure(std::string text) {
  if (failure_box_open_) {
    next_failure_ = std::move(text);
    return;
  }
  failure_box_open_ = true;
  std::optional<std::string> next = std::move(text);
  while (next && !closed_) {
    s_.host.ShowMessage(*next, Caption, MessageIcon::Error);
    next = std::exchange(next_failure_, std::nullopt);
  }
  next_failure_.reset();
  failure_box_open_ = false;
}
