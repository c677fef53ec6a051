#pragma once

// Binds the native controls to the window logic. A control's notification writes its new state
// into the logic and calls the handler; after every call into the logic Sync() draws what changed.
// Every value the logic shows counts its changes (shown.h): Sync keeps the counts it drew and
// redraws a control only when its count moved, and does nothing at all while the state epoch
// stands still. The password is read from its box only when the box reports a change.

#include <windows.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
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
  static constexpr Revision kNotDrawn = ~Revision{0};
  static constexpr std::size_t kControls = kWindowLayout.size();

  // A list as last drawn: its entries' count and generation, its selection's count, and each
  // entry's own text and the row it shows.
  struct DrawnList {
    Revision items = kNotDrawn;
    Revision generation = kNotDrawn;
    Revision selection = kNotDrawn;
    std::vector<std::string> texts;
    std::vector<std::string> rows;
  };

  void Command(ControlId id, WORD code);
  void EditInput(ControlId id, UINT message);
  void SyncControls();
  void SyncWindow();
  void SyncLists();
  void SyncMemo();
  void SyncDiagView();
  void SyncHealth();
  void CaretToStart();
  // True, once, when a control's count moved since it was drawn.
  bool Moved(ControlId id, Revision now);
  bool TextMoved(ControlId id, Revision now);

  TQorForm& form_;
  ConnectorWindow& window_;
  std::optional<Revision> drawn_epoch_;
  std::array<Revision, kControls> drawn_{};       // each control's count as drawn
  std::array<Revision, kControls> drawn_text_{};  // its text's count as drawn or read
  std::array<DrawnList, kControls> drawn_lists_{};
  std::array<Revision, 3> drawn_tabs_{};
  Revision drawn_caption_ = kNotDrawn, drawn_pages_ = kNotDrawn, drawn_panel_ = kNotDrawn, drawn_menu_ = kNotDrawn;
  Revision memo_generation_ = kNotDrawn;
  std::size_t memo_lines_ = 0;
  Revision chart_drawn_ = kNotDrawn;  // the chart picture last drawn
  bool syncing_ = false;
};
