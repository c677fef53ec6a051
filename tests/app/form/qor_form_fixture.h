#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form/form_fakes.h"
#include "app/form/qor_form.h"
#include "common/ui_thread.h"
#include "net/diag_controller.h"
#include "net/fake_probe_timing.h"
#include "net/fake_rdp_probe.h"
#include "session/profile_fields.h"
#include "support/temp_dir.h"

// A window with fake services, a deterministic UI thread and loopback-only entry points.
class QorFormTest : public ::testing::Test {
 protected:
  QorFormTest() {
    config_.entry_points = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15", "127.0.0.16"};
    config_.excluded_entry_point = "127.0.0.12";
    config_.reference_host = "127.0.0.8";
    config_.update_server = "http://127.0.0.1:1";
  }

  ~QorFormTest() override {
    form_.reset();
    ui_.ShutDown();
  }

  FormServices Services() {
    auto pacing = std::make_shared<DiagPacing>();
    pacing->ping_delay_ms = 1;
    pacing->trace_wait_step = std::chrono::milliseconds(5);
    IcmpEcho& echo = echo_override_ ? *echo_override_ : echo_;
    ClientLauncher& launcher = launcher_override_ ? *launcher_override_ : launcher_;
    HttpClient& http = http_override_ ? *http_override_ : http_;
    SettingsStore& store = store_override_ ? *store_override_ : store_;
    FormServices s{host_, ui_, {store, launcher, protection_, http, echo, config_, "connector.exe"}, rdp_, app_};
    s.local_app_data = [this] { return local_; };
    s.clock = [] { return LocalDateTime{2024, 3, 5, 14, 7, 9}; };
    s.version_info = [this](const std::filesystem::path&) {
      TFileVersionInfo v;
      v.FileVersion = version_;
      return v;
    };
    s.diag_pacing = pacing;
    s.probe_timing = QuickProbeTiming();  // silent fake hosts fail at once; no need to pace them
    s.rdp_probe = [this]() -> std::unique_ptr<RdpProbe> {
      if (rdp_probe_override_) return std::make_unique<ProbeOf>(*rdp_probe_override_);
      return std::make_unique<ProbeOf>(rdp_probe_);
    };
    return s;
  }

  TQorForm& Create() {
    form_ = std::make_unique<TQorForm>(Services());
    form_->FormCreate();
    return *form_;
  }

  // Serves hand-offs until the condition holds (a generous bound, never a timing assertion).
  bool Serve(const std::function<bool()>& until) { return ui_.RunUntil(until, std::chrono::seconds(30)); }

  std::filesystem::path ConnectionFile() const { return dir_.path() / "QOR" / "Brannoway.rdp"; }

  TempDir dir_;
  folders::Lookup local_{dir_.path(), ""};
  ManualUiThread ui_;
  FakeHost host_;
  MemoryStore store_;
  FakeLauncher launcher_;
  FakeProtection protection_;
  FakeHttp http_;
  FakeEcho echo_;
  IcmpEcho* echo_override_ = nullptr;  // a real echo instead of the fake one
  ClientLauncher* launcher_override_ = nullptr;  // a real launcher instead of the fake one
  HttpClient* http_override_ = nullptr;          // a real HTTP client instead of the fake one
  SettingsStore* store_override_ = nullptr;      // the platform's real store instead of the one in memory
  FakeRdpProbe rdp_probe_;                       // entry points' RDP services: silent unless scripted
  RdpProbe* rdp_probe_override_ = nullptr;       // a real probe instead of the fake one
  DeploymentConfig config_ = BuiltInDeploymentConfig();
  TRdpSettings rdp_;
  TAppSettings app_;
  std::string version_ = "1.0.0.12";
  std::unique_ptr<TQorForm> form_;
};
