#pragma once

// One running copy per user session and executable path, letter case ignored. The first copy owns
// a named mutex in the session's namespace; its main window's class carries the same key, so a
// later copy finds that window, restores it and brings it to the front.

#include <windows.h>

#include <filesystem>
#include <string>

#include "app/instance/instance_rule.h"

class Win32SingleInstance final : public InstanceRendezvous {
 public:
  explicit Win32SingleInstance(const std::filesystem::path& executable);
  ~Win32SingleInstance() override;
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  // True for the first copy. A copy that finds the mutex held waits while the holder has no window
  // to show (starting, or closing): it ends up either first itself or with a window to raise.
  bool Claim() override;
  bool ActivateRunningCopy(int timeout_ms = kActivateTimeoutMs) override;

  // The first copy lets go once its window has closed and saved, so a new copy may start at once.
  void Release();

  const std::wstring& WindowClass() const { return window_class_; }
  const std::wstring& MutexName() const { return mutex_name_; }

 private:
  HWND FindShownWindow() const;

  std::wstring window_class_;
  std::wstring mutex_name_;
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  HWND found_ = nullptr;
};
