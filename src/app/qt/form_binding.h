#pragma once

// Binds the window's widgets to the window logic. Widget events write the control's new state into
// the logic and call its handler; after every call into the logic Sync() draws the logic's state
// into the widgets with their signals blocked, so drawing never calls a handler back.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "app/form/shown.h"
#include "app/form/window_layout.h"

class ConnectorWindow;
class TQorForm;

class FormBinding final : public QObject {
  Q_OBJECT

 public:
  FormBinding(TQorForm& form, ConnectorWindow& window);
  ~FormBinding() override;

  // Runs a call into the logic, then redraws.
  void Call(const std::function<void()>& fn);

  // Draws the logic's state into every widget.
  void Sync();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectControls();
  void SyncMemo();
  void SyncDiagView();
  void MemoSelectionChanged();

  TQorForm& form_;
  ConnectorWindow& window_;
  std::vector<std::string> memo_shown_;
  std::pair<int, int> memo_selection_{0, 0};  // the caret and selection the logic last saw
  Revision chart_drawn_ = ~Revision{0};        // the chart picture last drawn
  bool syncing_ = false;
};
