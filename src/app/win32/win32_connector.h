#pragma once

// The connector on Win32: the window, its services, the window logic and the binding, wired
// together in the order the logic needs them.

#include <functional>
#include <memory>
#include <string>

#include "app/form/qor_form.h"

class ConnectorWindow;
class FormBinding;
class MessagePump;
class Win32FormHost;
class Win32UiThread;
class UiThread;

class Win32Connector {
 public:
  // Builds the window and runs the logic's creation; the window is not shown yet. `window_class`
  // is the name later copies look for; `closed` runs once the close has saved everything.
  Win32Connector(FormBackends backends, std::wstring window_class, std::function<void()> closed = {});
  ~Win32Connector();
  Win32Connector(const Win32Connector&) = delete;
  Win32Connector& operator=(const Win32Connector&) = delete;

  void Show();
  // The message loop, until the window has closed; returns the exit code.
  int Run();
  // After an error nothing handled: the close runs in order (it saves) and the window hides; the
  // window itself goes with this object.
  void CloseAfterError();

  ConnectorWindow& Window() { return *window_; }
  TQorForm& Form() { return *form_; }
  FormBinding& Binding() { return *binding_; }
  MessagePump& Pump() { return *pump_; }
  // Where the workers' hand-offs run.
  UiThread& Ui();
  bool Closed() const { return closed_; }

 private:
  void Closing();
  void SessionEnding();

  std::unique_ptr<MessagePump> pump_;
  std::unique_ptr<ConnectorWindow> window_;
  std::unique_ptr<Win32FormHost> host_;
  std::unique_ptr<Win32UiThread> ui_;
  std::unique_ptr<TQorForm> form_;
  std::unique_ptr<FormBinding> binding_;
  std::function<void()> on_closed_;
  bool closed_ = false;
};
