// Time from the window's close to the end of the window's logic (all its workers joined), which is
// what the process still has to do before it exits:
//   - with a silent update server (real libcurl against a loopback server that never answers);
//   - with a silent name server (the real ICMP echo whose resolver never answers).
// Goal: at most 1 s each. Then the settings' share of a start and a close with the real settings
// file: read at window creation and written at close, for a file at the size limit holding as many
// members as a start reads, and one with as many short keys as fit (set aside), against no file.
// Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/form_fakes.h"
#include "app/form/qor_form.h"
#include "common/ui_thread.h"
#include "net/silent_resolver.h"
#include "settings/file_store.h"
#include "settings/settings_store.h"
#include "settings_files.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "update/http_client.h"
#include "update/loopback_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
  ManualUiThread ui;
  FakeHost host;
  MemoryStore store;
  FakeLauncher launcher;
  FakeProtection protection;
  TRdpSettings rdp;
  TAppSettings app;
  TempDir local;
  std::unique_ptr<TQorForm> form;

  void Open(HttpClient& http, IcmpEcho& echo, const DeploymentConfig& config, const std::string& address) {
    store.values["full_address"] = address;
    FormServices s{host, ui, {store, launcher, protection, http, echo, config, "bench"}, rdp, app};
    s.local_app_data = [this] { return folders::Lookup{local.path(), ""}; };
    form = std::make_unique<TQorForm>(s);
    form->FormCreate();
    form->eUser.text = "ivanov";
    form->ePassword.text = SecretText("pw");
    form->FormShow();
    form->TimerDiagTimer();
  }

  // Close as the front end does: FormClose, the UI thread stops serving, the logic is released.
  double CloseMs() {
    const auto t0 = Clock::now();
    form->FormClose();
    ui.ShutDown();
    form.reset();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
};

void Report(const char* name, const std::function<double()>& once, int runs) {
  double total = 0, worst = 0;
  for (int i = 0; i < runs; ++i) {
    const double ms = once();
    total += ms;
    worst = std::max(worst, ms);
  }
  std::printf("%-44s average %7.1f ms, worst %7.1f ms over %d closes (goal <= 1000 ms)\n", name, total / runs, worst,
              runs);
}

double SilentUpdateServer() {
  LoopbackHttpServer server({{"/files/version", ScriptedAnswer::Silent()}});
  const auto http = MakeHttpClient();  // the shipped time-outs: 5 s + 5 s
  FakeEcho echo;
  echo.rtt = {{"127.0.0.1", 1}};
  DeploymentConfig config = BuiltInDeploymentConfig();
  config.entry_points = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  config.reference_host = "127.0.0.1";
  config.update_server = server.BaseUrl();
  Window w;
  w.Open(*http, echo, config, "127.0.0.1");
  w.ui.RunUntil([&] { return !server.Requests().empty(); });
  return w.CloseMs();
}

double SilentNameServer() {
  SilentResolver resolver;
  const auto echo = MakeSystemIcmpEcho(resolver.Lookups());
  FakeHttp http;
  DeploymentConfig config = BuiltInDeploymentConfig();
  config.entry_points = {"rd1.silent.test", "rd2.silent.test", "rd3.silent.test",
                         "rd4.silent.test", "rd5.silent.test", "rd6.silent.test"};
  config.reference_host = "reference.silent.test";
  config.update_server = "http://127.0.0.1:1";
  Window w;
  w.Open(http, *echo, config, "auto");
  w.form->bConnectClick();  // a connect measuring as well as the diagnostics
  w.ui.RunUntil([&] { return resolver.Asked() > 0; });
  w.ui.RunUntil([] { return false; }, std::chrono::milliseconds(300));  // lookups well under way
  return w.CloseMs();
}

struct StartAndClose {
  double create_ms;
  double close_ms;
};

// One window over the real settings file: FormCreate reads it, FormClose writes it.
StartAndClose SettingsRound(const std::string& settings, const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  if (!settings.empty()) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kSettingsFileName, std::ios::binary) << settings;
  }
  const std::unique_ptr<SettingsStore> store = MakeFileStore(folder / kSettingsFileName);
  ManualUiThread ui;
  FakeHost host;
  FakeLauncher launcher;
  FakeProtection protection;
  FakeHttp http;
  FakeEcho echo;
  TRdpSettings rdp;
  TAppSettings app;
  TempDir local;
  FormServices s{host, ui, {*store, launcher, protection, http, echo, BuiltInDeploymentConfig(), "bench"}, rdp, app};
  s.local_app_data = [&] { return folders::Lookup{local.path(), ""}; };
  const auto t0 = Clock::now();
  TQorForm form(s);
  form.FormCreate();
  const auto t1 = Clock::now();
  form.FormClose();
  const auto t2 = Clock::now();
  ui.ShutDown();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
          std::chrono::duration<double, std::milli>(t2 - t1).count()};
}

StartAndClose MedianRound(const char* name, const std::string& settings, const std::filesystem::path& folder,
                          int runs) {
  std::vector<double> create, close;
  for (int i = 0; i < runs; ++i) {
    const StartAndClose r = SettingsRound(settings, folder);
    create.push_back(r.create_ms);
    close.push_back(r.close_ms);
  }
  std::sort(create.begin(), create.end());
  std::sort(close.begin(), close.end());
  const StartAndClose m{create[create.size() / 2], close[close.size() / 2]};
  std::printf("%-36s window creation %7.2f ms, close %7.2f ms (median of %d)\n", name, m.create_ms, m.close_ms, runs);
  return m;
}

void CompareSettingsFiles(const std::filesystem::path& folder) {
  constexpr int kRuns = 9;
  const StartAndClose none = MedianRound("no settings file", "", folder, kRuns);
  const StartAndClose limit = MedianRound("1 MiB, 1024 members", SettingsAtTheLimit(), folder, kRuns);
  const StartAndClose most = MedianRound("1 MiB of short keys (set aside)", SettingsWithMostKeys(), folder, kRuns);
  std::printf("ratio to no file: 1024 members creation %.2f close %.2f; short keys creation %.2f close %.2f\n",
              limit.create_ms / none.create_ms, limit.close_ms / none.close_ms, most.create_ms / none.create_ms,
              most.close_ms / none.close_ms);
}

}  // namespace

int main() {
  TestUserFolders folders;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) env::Unset(name);
  Report("close with a silent update server", SilentUpdateServer, 5);
  Report("close with a silent name server", SilentNameServer, 5);
  CompareSettingsFiles(folders.home() / "config" / "Brannoway Remote Connector");
  return 0;
}
