// The Windows program: one window per session and executable, with the platform's services.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "config/deployment_config.h"
#include "app/win32/connector_window.h"
#include "app/win32/guarded_run.h"
#include "app/win32/single_instance.h"
#include "app/win32/win32_connector.h"
#include "app/win32/wide.h"
#include "app/form/window_layout.h"
#include "common/delay_load_win.h"
#include "common/folders.h"
#include "common/system_error.h"
#include "lang/lang_strings.h"
#include "net/icmp_echo.h"
#include "session/client_launch.h"
#include "session/data_protection.h"
#include "settings/settings_store.h"
#include "update/http_client.h"

int main() {
  // Before anything loads a DLL by name: from the system folder only, never from the program's.
  LimitDllSearchToSystemFolder();
  // A later copy only brings the first one's window forward; it reads and writes no setting.
  const std::filesystem::path executable = folders::ExecutablePath();
  Win32SingleInstance instance(executable);
  if (const auto exit_code = EndIfAnotherCopyRuns(instance)) return *exit_code;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  const DeploymentConfigResult loaded = LoadDeploymentConfig(folders::ExecutableDirectory());
  if (!loaded.error.empty()) {
    MessageBoxW(nullptr, Wide(loaded.error).c_str(), Wide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }

  const std::unique_ptr<SettingsStore> store = OpenUserSettingsStore();
  const std::unique_ptr<ClientLauncher> launcher = MakeSystemClientLauncher(loaded.config);
  const std::unique_ptr<HttpClient> http = MakeHttpClient();
  const std::unique_ptr<IcmpEcho> echo = MakeSystemIcmpEcho();
  return RunGuarded([&]() -> std::unique_ptr<Win32Connector> {
    auto connector = std::make_unique<Win32Connector>(
        FormBackends{*store, *launcher, SystemDataProtection(), *http, *echo, loaded.config, executable},
        instance.WindowClass(), [&instance] { instance.Release(); });
    // Without a window there is nothing to serve, only the single-instance mutex to hold: say why
    // (in the language the settings chose) and end, saving nothing.
    if (const DWORD error = connector->Window().CreationError(); error != 0) {
      const std::string text = FillText(Str(STR_WindowNotCreated), syserr::Text(static_cast<int>(error)));
      MessageBoxW(nullptr, Wide(text).c_str(), Wide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR);
      return nullptr;
    }
    return connector;
  });
}
