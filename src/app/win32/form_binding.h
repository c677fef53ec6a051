#pragma once

// Binds the native controls to the window logic. A control's notification writes its new state
// into the logic and calls the handler; after every call into the logic Sync() draws the logic's
// state into the controls. Sync compares against what it drew last, never against the controls,
// so drawing is cheap and the password is read from its box only when the box reports a change.

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/form/shown.h"
#include "app/form/window_layout.h"

class ConnectorWindow;
class TQorForm;

class FormBinding {
 public:
  FormBinding(TQorForm& form, ConnectorWindow& window);
  ~FormBinding();
  FormBinding(const FormBinding&) = delete;
  FormBinding& operator=(const FormBinding&) = delete;

  // Runs a call into the logic, then redraws.
  void Call(const std::function<void()>& fn);
  void Sync();

  // Enter: the default button, Connect, when the user can see it.
  void DefaultButton();

 private:
  void Command(ControlId id, WORD code);
  void EditInput(ControlId id, UINT message);
  void SyncLists();
  void SyncMemo();
  void SyncDiagView();
  void CaretToStart();

  TQorForm& form_;
  ConnectorWindow& window_;
  std::array<std::wstring, kWindowLayout.size()> shown_text_{};               // per control, as last drawn or read
  std::array<std::vector<std::string>, kWindowLayout.size()> shown_items_{};  // combo box entries as last drawn
  std::array<std::wstring, 3> shown_tabs_{};
  std::wstring shown_caption_;
  std::vector<std::string> memo_shown_;
  Revision chart_drawn_ = ~Revision{0};  // the chart picture last drawn
  bool syncing_ = false;
};
