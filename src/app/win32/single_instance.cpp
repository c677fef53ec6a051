#include "app/win32/single_instance.h"

#include <chrono>

#include "app/instance/instance_key.h"
#include "app/win32/wide.h"

namespace {

// How long a later copy waits for a first copy that shows no window yet, or is closing.
constexpr auto kSettleTime = std::chrono::seconds(10);
constexpr DWORD kWaitStepMs = 50;

bool Acquired(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

}  // namespace

Win32SingleInstance::Win32SingleInstance(const std::filesystem::path& executable) {
  const std::wstring key = Wide(instance::KeyForExecutable(executable));
  window_class_ = L"BrannowayConnector." + key;
  // "Local\": this desktop session only; the mutex's default security admits only this user.
  mutex_name_ = L"Local\\BrannowayConnector." + key;
}

Win32SingleInstance::~Win32SingleInstance() { Release(); }

bool Win32SingleInstance::Claim() {
  if (owned_) return true;
  // Tried again while a first copy closes: the handle from the first try serves every later one.
  if (!mutex_) mutex_ = CreateMutexW(nullptr, FALSE, mutex_name_.c_str());
  // Without a mutex there is nowhere to meet: run as the only copy.
  if (!mutex_) return true;
  const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
  for (;;) {
    if (Acquired(WaitForSingleObject(mutex_, 0))) return owned_ = true;
    if ((found_ = FindShownWindow())) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (Acquired(WaitForSingleObject(mutex_, kWaitStepMs))) return owned_ = true;
  }
}

HWND Win32SingleInstance::FindShownWindow() const {
  for (HWND w = FindWindowExW(nullptr, nullptr, window_class_.c_str(), nullptr); w;
       w = FindWindowExW(nullptr, w, window_class_.c_str(), nullptr)) {
    if (IsWindowVisible(w)) return w;
  }
  return nullptr;
}

bool Win32SingleInstance::ActivateRunningCopy(int) {
  HWND w = found_ && IsWindow(found_) ? found_ : FindShownWindow();
  if (!w) return false;
  // Asynchronous: a first copy busy in a long handler must not hold this one up.
  if (IsIconic(w)) ShowWindowAsync(w, SW_RESTORE);
  // An open message box of the first copy is what the user must answer, so it comes to the front.
  // This copy was just started by the user, so the system lets it hand the foreground over.
  HWND popup = GetLastActivePopup(w);
  SetForegroundWindow(popup ? popup : w);
  return true;
}

void Win32SingleInstance::Release() {
  if (!mutex_) return;
  if (owned_) ReleaseMutex(mutex_);
  owned_ = false;
  CloseHandle(mutex_);
  mutex_ = nullptr;
}
