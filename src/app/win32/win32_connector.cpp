#include "app/win32/win32_connector.h"

#include "app/win32/connector_window.h"
#include "app/win32/form_binding.h"
#include "app/win32/message_pump.h"
#include "app/win32/win32_form_host.h"
#include "app/win32/win32_ui_thread.h"
#include "common/scope_exit.h"

Win32Connector::Win32Connector(FormBackends b, std::wstring window_class, std::function<void()> closed)
    : pump_(std::make_unique<MessagePump>()),
      window_(std::make_unique<ConnectorWindow>(std::move(window_class))),
      on_closed_(std::move(closed)) {
  host_ = std::make_unique<Win32FormHost>(*window_, *pump_);
  ui_ = std::make_unique<Win32UiThread>([this] {
    if (binding_) binding_->Sync();
  });
  form_ = std::make_unique<TQorForm>(FormServices{*host_, *ui_, std::move(b)});
  binding_ = std::make_unique<FormBinding>(*form_, *window_);
  form_->FormCreate();
  binding_->Sync();

  ConnectorWindow::Events& events = window_->events;
  events.timer = [this](UINT_PTR id) {
    FormTimer timer{};
    if (closed_ || !Win32FormHost::TimerOf(id, timer)) return;
    binding_->Call([this, timer] { timer == FormTimer::Idle ? form_->TimerIdleTimer() : form_->TimerDiagTimer(); });
  };
  events.first_activate = [this] {
    if (!closed_) binding_->Call([this] { form_->FormActivate(); });
  };
  events.busy = [this] { return host_->Busy(); };
  // The user's close, or the idle close the logic asked for; the logic tells them apart.
  events.close = [this] {
    if (!closed_) binding_->Call([this] { form_->FormCloseQuery(); });
    if (closed_) return;  // the session ended while its box showed
    Closing();
    DestroyWindow(window_->Handle());
  };
  // Log-off and shut-down: the settings are saved before the session may end, and the window
  // stays whole until the session does end; another program may still refuse the log-off.
  events.session_ending = [this] {
    if (!closed_) binding_->Call([this] { form_->SaveBeforeSessionEnd(); });
  };
  events.session_ended = [this] {
    Closing();
    DestroyWindow(window_->Handle());
  };
  events.destroyed = [] { PostQuitMessage(0); };

  pump_->dialog = window_->Handle();
  pump_->keys = [this](const MSG& msg) { return window_->HandleKey(msg); };
  pump_->idle = [this] {
    if (!closed_) binding_->Call([this] { form_->AppEventsIdle(); });
  };
  pump_->input = [this](unsigned message) {
    if (!closed_) binding_->Call([this, message] { form_->AppEventsMessage(message); });
  };
}

// A connector destroyed without its window closing saves nothing, as a process ended otherwise.
Win32Connector::~Win32Connector() {
  pump_->idle = nullptr;
  pump_->input = nullptr;
  pump_->keys = nullptr;
  window_->events = {};
  // Hand-offs still queued are dropped before the logic and its workers go.
  ui_->ShutDown();
  binding_.reset();
  form_.reset();
}

void Win32Connector::Show() {
  form_->FormShow();
  binding_->Sync();
  window_->ShowFirstTime(form_->StartingFocus());
}

int Win32Connector::Run() { return pump_->Run(); }

UiThread& Win32Connector::Ui() { return *ui_; }

void Win32Connector::CloseAfterError() { Closing(); }

void Win32Connector::Closing() {
  if (closed_) return;
  closed_ = true;
  // Hidden first: a copy started now waits for this one to end instead of raising a closing window.
  ShowWindow(window_->Handle(), SW_HIDE);
  host_->SetTimer(FormTimer::Idle, false, 0);
  host_->SetTimer(FormTimer::Diag, false, 0);
  {
    // Whatever the close does: a save that throws is told in a box, whose loop would otherwise
    // run the hand-offs still queued into the closed window.
    const ScopeExit stop_hand_offs([this]() noexcept { ui_->ShutDown(); });
    form_->FormClose();
  }
  if (on_closed_) on_closed_();
}
