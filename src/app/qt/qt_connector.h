#pragma once

// The connector on Qt: the window, its services, the window logic and the binding, wired together
// in the order the logic needs them.

#include <filesystem>
#include <memory>

#include "app/form/qor_form.h"

class AppEventHooks;
class ClientLauncher;
class ConnectorWindow;
class DataProtection;
class FormBinding;
class HttpClient;
class IcmpEcho;
class QtFormHost;
class QtUiThread;
class SettingsStore;
class TQorForm;

class QtConnector {
 public:
  // Builds the window and runs the logic's creation; the window is not shown yet.
  explicit QtConnector(FormBackends backends);
  ~QtConnector();
  QtConnector(const QtConnector&) = delete;
  QtConnector& operator=(const QtConnector&) = delete;

  void Show();

  ConnectorWindow& Window() { return *window_; }
  TQorForm& Form() { return *form_; }
  FormBinding& Binding() { return *binding_; }
  QtFormHost& Host() { return *host_; }

 private:
  void Closing();

  std::unique_ptr<ConnectorWindow> window_;
  std::unique_ptr<QtFormHost> host_;
  std::unique_ptr<QtUiThread> ui_;
  std::unique_ptr<TQorForm> form_;
  std::unique_ptr<FormBinding> binding_;
  std::unique_ptr<AppEventHooks> hooks_;
  bool closed_ = false;
};
