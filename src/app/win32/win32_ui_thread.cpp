#include "app/win32/win32_ui_thread.h"

#include <system_error>

#include "app/win32/proc_guard.h"

namespace {

constexpr wchar_t kClass[] = L"BrannowayConnectorUiThread";
constexpr UINT kRunMessage = WM_APP + 1;

}  // namespace

Win32UiThread::Win32UiThread(std::function<void()> after_each) : after_each_(std::move(after_each)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);  // already there when a second one is made in the same process
  window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // Without it no worker's result would ever arrive: a window that never finishes is worse than
  // none.
  if (!window_) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "hand-off window");
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32UiThread::~Win32UiThread() {
  ShutDown();
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Win32UiThread::Post(std::function<void()> fn) {
  if (IsShutDown()) return;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    wake = !wake_posted_;
    wake_posted_ = true;
  }
  // A wake-up that could not be posted (a full message queue) is tried again by the next hand-off.
  if (wake && !PostMessageW(window_, kRunMessage, 0, 0)) {
    std::lock_guard lock(mutex_);
    wake_posted_ = false;
  }
}

void Win32UiThread::ShutDown() {
  MarkShutDown();
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(queue_);
}

// One at a time from the shared queue: a hand-off that opens a message box lets the box's loop run
// the later ones, still in their order; what is posted meanwhile sends a wake-up of its own.
void Win32UiThread::RunQueued() {
  {
    std::lock_guard lock(mutex_);
    wake_posted_ = false;
  }
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    if (IsShutDown()) return;
    fn();
    if (after_each_ && !IsShutDown()) after_each_();
  }
}

LRESULT CALLBACK Win32UiThread::Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  return proc_guard::Run([&]() -> LRESULT {
    if (message == kRunMessage) {
      if (auto* self = reinterpret_cast<Win32UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->RunQueued();
      return 0;
    }
    return DefWindowProcW(window, message, wp, lp);
  });
}
