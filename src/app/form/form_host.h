#pragma once

#include <string>

#include "app/form/window_layout.h"

enum class MessageIcon { None, Error, Question, Warning };

enum class FormTimer { Idle, Diag };

// What a front end does for the window's logic: the few services that need a toolkit. Every call
// comes on the UI thread. After each call into the logic (an event, a timer, a hand-off) the
// front end redraws the controls from the logic's state.
class FormHost {
 public:
  virtual ~FormHost() = default;

  // A message box with an OK button, owned by the main window: modal to it and centred on it.
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // A modal Yes/No question with the question icon, owned by the main window; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // The application's error report for a failure the user must see: an error box owned by the main
  // window, with the window's caption.
  virtual void ReportError(const std::string& text) = 0;

  // Starts (or restarts) or stops the real timer behind a timer record.
  virtual void SetTimer(FormTimer timer, bool enabled, int interval_ms) = 0;

  virtual void SetBusyPointer(bool busy) = 0;
  virtual void FocusControl(ControlId control) = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void SetStayOnTop(bool on_top) = 0;
  virtual bool StayOnTop() const = 0;
  // Hands an address to the system's default handler (the web browser for http).
  virtual void OpenUrl(const std::string& url) = 0;
  // Draws the window at once and lets pending events run.
  virtual void RepaintNow() = 0;
  // Closes the main window, which runs FormClose and ends the program.
  virtual void CloseWindow() = 0;
};
