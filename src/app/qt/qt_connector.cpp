#include "app/qt/qt_connector.h"

#include "app/form/qor_form.h"
#include "app/qt/app_event_hooks.h"
#include "app/qt/connector_window.h"
#include "app/qt/form_binding.h"
#include "app/qt/qt_form_host.h"
#include "app/qt/qt_ui_thread.h"

QtConnector::QtConnector(FormBackends b) : window_(std::make_unique<ConnectorWindow>()) {
  host_ = std::make_unique<QtFormHost>(*window_, [this](FormTimer timer) {
    if (closed_) return;
    timer == FormTimer::Idle ? form_->TimerIdleTimer() : form_->TimerDiagTimer();
    binding_->Sync();
  });
  ui_ = std::make_unique<QtUiThread>([this] {
    if (binding_) binding_->Sync();
  });
  form_ = std::make_unique<TQorForm>(
      FormServices{*host_, *ui_, std::move(b)});
  binding_ = std::make_unique<FormBinding>(*form_, *window_);
  form_->FormCreate();
  binding_->Sync();

  window_->on_first_show = [this] {
    form_->FormShow();
    binding_->Sync();
    binding_->FocusStartingControl();
  };
  window_->on_first_activate = [this] {
    if (closed_) return;
    form_->FormActivate();
    binding_->Sync();
  };
  window_->on_user_close = [this] {
    if (closed_) return;
    form_->FormCloseQuery();
    binding_->Sync();
  };
  window_->on_close = [this] { Closing(); };
  // The idle and input hooks only arm and disarm the idle close's timer: nothing shown changes, so
  // a mouse move draws nothing.
  hooks_ = std::make_unique<AppEventHooks>(
      [this] {
        if (!closed_) form_->AppEventsIdle();
      },
      [this](unsigned message) {
        if (!closed_) form_->AppEventsMessage(message);
      });
}

// A connector destroyed without its window closing saves nothing, as a process ended otherwise.
QtConnector::~QtConnector() {
  hooks_.reset();
  // Hand-offs still queued are dropped before the logic and its workers go.
  ui_->ShutDown();
  binding_.reset();
  form_.reset();
}

void QtConnector::Show() { window_->show(); }

void QtConnector::Closing() {
  if (closed_) return;
  closed_ = true;
  host_->SetTimer(FormTimer::Idle, false, 0);
  host_->SetTimer(FormTimer::Diag, false, 0);
  form_->FormClose();
  ui_->ShutDown();
}
