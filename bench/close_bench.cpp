// Time from the window's close to the end of the window's logic (all its workers joined), which is
// what the process still has to do before it exits:
//   - with a silent update server (real libcurl against a loopback server that never answers);
//   - with a silent name server (the real ICMP echo whose resolver never answers).
// Goal: at most 1 s each. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/form/form_fakes.h"
#include "app/form/qor_form.h"
#include "common/ui_thread.h"
#include "net/silent_resolver.h"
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
  const auto echo = MakeSystemIcmpEcho(resolver.Resolver());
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

}  // namespace

int main() {
  TestUserFolders folders;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) env::Unset(name);
  Report("close with a silent update server", SilentUpdateServer, 5);
  Report("close with a silent name server", SilentNameServer, 5);
  return 0;
}
