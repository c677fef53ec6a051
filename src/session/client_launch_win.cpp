#include <windows.h>

#include "config/deployment_config.h"
#include "common/system_error.h"
#include "common/text.h"
#include "session/client_launch.h"

namespace {

// The system folder's client by full path: the search order would also look in the program's own
// folder and the current folder, where anyone could drop an mstsc.exe.
std::wstring SystemMstscPath() {
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(folder, n) + L"\\mstsc.exe";
}

class MstscLauncher final : public ClientLauncher {
 public:
  explicit MstscLauncher(std::wstring executable) : executable_(std::move(executable)) {}

  ClientLaunchResult Launch(const ClientLaunchRequest& request) override {
    ClientLaunchResult result;
    std::wstring command_line = MstscCommandLine(request.file, request.server_address);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (executable_.empty() || !CreateProcessW(executable_.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                               0, nullptr, nullptr, &si, &pi)) {
      result.error = syserr::Text(syserr::LastError());
      return result;
    }
    result.started = true;
    result.process = {static_cast<std::int64_t>(pi.dwProcessId), static_cast<std::int64_t>(pi.dwThreadId)};
    // The connector never waits for the client, so it keeps no handle to it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
  }

 private:
  std::wstring executable_;
};

}  // namespace

std::unique_ptr<ClientLauncher> MakeSystemClientLauncher(const DeploymentConfig& config) {
  if (!config.rdp_client.empty()) {
    const std::u16string wide = text::Utf8ToUtf16(config.rdp_client);
    return std::make_unique<MstscLauncher>(std::wstring(wide.begin(), wide.end()));
  }
  return std::make_unique<MstscLauncher>(SystemMstscPath());
}
