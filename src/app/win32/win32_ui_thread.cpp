#include "app/win32/win32_ui_thread.h"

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
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32UiThread::~Win32UiThread() {
  ShutDown();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void Win32UiThread::Post(std::function<void()> fn) {
  if (IsShutDown()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  // One message per function; a message lost with the window only drops its function.
  PostMessageW(window_, kRunMessage, 0, 0);
}

void Win32UiThread::ShutDown() {
  MarkShutDown();
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(queue_);
}

void Win32UiThread::RunOne() {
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

LRESULT CALLBACK Win32UiThread::Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kRunMessage) {
    if (auto* self = reinterpret_cast<Win32UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->RunOne();
    return 0;
  }
  return DefWindowProcW(window, message, wp, lp);
}
