// Show, activation, the idle close, the start-up timer and the diagnostics page's commands.
#include "app/form/qor_form.h"

#include <utility>

#include "app/form/diag_chart.h"
#include "app/form/window_sizes.h"
#include "common/text.h"
#include "lang/lang_strings.h"
#include "net/diag_controller.h"
#include "update/download_offer.h"
#include "update/update_check.h"

namespace {
constexpr int kIdleCloseMs = 10000;
}  // namespace

void TQorForm::FormShow() { SetTimer(TimerDiag, FormTimer::Diag, true); }

ControlId TQorForm::StartingFocus() const {
  return !text::IsBlank(eUser.text.get()) && ePassword.text->view().empty() ? ControlId::ePassword : ControlId::eUser;
}

void TQorForm::FormActivate() {
  s_.host.RepaintNow();
  if (cbAutoConnect.checked) bConnectClick();
}

void TQorForm::AppEventsIdle() {
  if (!cbAutoConnect.checked || TimerIdle.tag != 1) return;
  TimerIdle.interval_ms = kIdleCloseMs;
  SetTimer(TimerIdle, FormTimer::Idle, true);
}

void TQorForm::AppEventsMessage(unsigned message) {
  const bool input = message == kMsgKeyDown || (message >= kMsgMouseFirst && message <= kMsgMouseLast);
  if (input && cbAutoConnect.checked && TimerIdle.tag == 1 && TimerIdle.enabled) {
    SetTimer(TimerIdle, FormTimer::Idle, false);
  }
}

void TQorForm::TimerIdleTimer() {
  if (bDiag.tag != 1 && TimerIdle.tag == 1) {
    closing_itself_ = true;
    s_.host.CloseWindow();
  }
}

// Once, 1.5 s after the window was shown: diagnostics, then the update check.
void TQorForm::TimerDiagTimer() {
  SetTimer(TimerDiag, FormTimer::Diag, false);
  StartDiagnostics([this] { StartUpdateCheck(); });
}

void TQorForm::StartDiagnostics(std::function<void()> then) {
  if (closed_) return;
  const bool was_running = bDiag.tag != 0 || DiagnosticsWorkersExist();
  after_diag_start_ = std::move(then);
  diag_->bDiagClick();
  // Nothing was started (already running, or a stop): nothing to wait for.
  if (was_running && after_diag_start_) std::exchange(after_diag_start_, nullptr)();
}

void TQorForm::bDiagClick() {
  if (!closed_) diag_->bDiagClick();
}

// The log, and with the chart showing, the chart's summary after it.
void TQorForm::bDiagCopyClick() {
  std::string text = mDiag.Text();
  if (chDiag.visible) {
    for (const std::string& line : DiagSummaryLines(diag_history_)) text += line + "\r\n";
  }
  s_.host.SetClipboardText(text);
  mDiag.sel_start = 0;
  mDiag.sel_length = 0;
}

void TQorForm::nnCopyClick() { bDiagCopyClick(); }

void TQorForm::nnClearClick() {
  mDiag.lines.clear();
  mDiag.sel_start = 0;
  mDiag.sel_length = 0;
}

// The request runs off the UI thread; its answer comes back as a hand-off, so the window never
// waits on the network and a late answer after close is dropped.
void TQorForm::StartUpdateCheck() {
  if (update_pending_ || update_asked_ || closed_) return;
  update_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  update_worker_ = std::jthread([this, alive, &http = s_.backends.http, &ui = s_.ui,
                                 server = s_.backends.config.update_server, running = vi_.FileVersion](
                                    std::stop_token stop) {
    const TCheckVersionResult result = NewVersionAvailable(http, server, running, stop);
    if (stop.stop_requested()) return;
    try {
      ui.Post([this, alive, result] {
        if (auto a = alive.lock(); !a || !*a) return;
        update_pending_ = false;
        if (result.Ok) AskAboutUpdate(result.Version);
      });
    } catch (...) {
      // No memory for the hand-off: the check ends as if the server had not answered.
    }
  });
}

void TQorForm::AskAboutUpdate(const std::string& version) {
  if (update_asked_) return;
  update_asked_ = true;
  // The check has run; whether there is anything to offer is the platform's matter.
  const std::optional<std::string> download = OfferedDownload(s_.backends.config, version);
  if (!download) return;
  const std::string& address = *download;
  const bool was_on_top = s_.host.StayOnTop();
  s_.host.SetStayOnTop(true);
  const bool yes = s_.host.AskYesNo(Str(STR_NewVer1) + version + Str(STR_NewVer2), Caption);
  if (yes) s_.host.OpenUrl(address);
  s_.host.SetStayOnTop(was_on_top);
}
