#include "app/win32/guarded_run.h"

#include <windows.h>

#include <exception>
#include <string>

#include "app/form/window_layout.h"
#include "app/win32/wide.h"
#include "app/win32/win32_connector.h"
#include "lang/lang_strings.h"

namespace {

std::string WhatFailed(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "?";
  }
}

// The texts are chosen while the window is made; a fault before that speaks the design language.
std::string ProgramFailedText(const std::string& what) {
  std::string pattern = Str(STR_ProgramFailed);
  if (pattern.empty()) pattern = LangStringsFor(kLangRu)[STR_ProgramFailed];
  return FillText(pattern, what);
}

// The close first: while the box shows, its own loop would otherwise go on serving the window's
// timers and workers into the logic that has just failed. The close hides the window.
int EndAfterError(Win32Connector* connector, const std::exception_ptr& error) noexcept {
  try {
    if (connector) connector->CloseAfterError();
  } catch (...) {
    // The box and the exit code still follow.
  }
  // A window destroyed on the way out has asked the loop to end; that request would end the box
  // at once, unread.
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  try {
    const std::string text = ProgramFailedText(WhatFailed(error));
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  } catch (...) {
  }
  return 1;
}

}  // namespace

int RunGuarded(const std::function<std::unique_ptr<Win32Connector>()>& make) {
  std::unique_ptr<Win32Connector> connector;
  try {
    connector = make();
    if (!connector) return 1;
    connector->Show();
    return connector->Run();
  } catch (...) {
    return EndAfterError(connector.get(), std::current_exception());
  }
}
