// Connect with a fixed entry point, from the click to the client's launch call: the connection
// file, the password's protection and the launch request. The client itself is a stand-in.
#include <benchmark/benchmark.h>

#include "app/form/form_fakes.h"
#include "app/form/qor_form.h"
#include "common/ui_thread.h"
#include "session/data_protection.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

void BM_ConnectFixedHost(benchmark::State& state) {
  TestUserFolders folders;  // the real protection keeps its key here
  TempDir local;
  ManualUiThread ui;
  FakeHost host;
  MemoryStore store;
  store.values["full_address"] = std::string("127.0.0.1");
  FakeLauncher launcher;
  FakeHttp http;
  FakeEcho echo;
  TRdpSettings rdp;
  TAppSettings app;
  DeploymentConfig config = BuiltInDeploymentConfig();
  config.entry_points = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  FormServices services{host, ui, {store, launcher, SystemDataProtection(), http, echo, config, "bench"}, rdp, app};
  services.local_app_data = [&] { return folders::Lookup{local.path(), ""}; };
  TQorForm form(services);
  form.FormCreate();
  form.eUser.text = "ivanov";
  form.ePassword.text = SecretText("correct horse battery staple");
  for (auto _ : state) {
    form.bConnectClick();
    if (launcher.requests.empty()) state.SkipWithError("no client was started");
    launcher.requests.clear();
  }
  ui.ShutDown();
}
BENCHMARK(BM_ConnectFixedHost)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
