#pragma once

// Binds the window's widgets to the window logic. Widget events write the control's new state into
// the logic and call its handler; after every call into the logic Sync() draws what changed into the
// widgets with their signals blocked, so drawing never calls a handler back. What changed is told by
// the state's change counters: a Sync after which nothing shown moved costs one comparison.

#include <functional>
#include <utility>
#include <vector>

#include <QObject>

#include "app/form/shown.h"
#include "app/form/window_layout.h"
#include "app/qt/qt_translations.h"

class ConnectorWindow;
class QPushButton;
class TQorForm;

class FormBinding final : public QObject {
  Q_OBJECT

 public:
  FormBinding(TQorForm& form, ConnectorWindow& window);
  ~FormBinding() override;

  // Runs a call into the logic, then redraws.
  void Call(const std::function<void()>& fn);

  // Draws what changed in the logic's state since the last time into the widgets.
  void Sync();

  // Puts the keyboard where the logic says it starts.
  void FocusStartingControl();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One piece of the window: the counter of the state it shows, and how to draw it.
  struct Part {
    std::function<Revision()> revision;
    std::function<void()> draw;
    Revision drawn = ~Revision{0};
  };

  void ConnectControls();
  void AddParts();
  void DrawButtonEnabled(QPushButton* button, bool enabled);
  void DrawPages();
  void DrawMemo();
  void DrawDiagView();
  void DrawHealth();
  void MemoSelectionChanged();

  TQorForm& form_;
  ConnectorWindow& window_;
  QtTranslations translations_;
  std::vector<Part> parts_;
  Revision drawn_epoch_ = ~Revision{0};
  Revision memo_generation_ = 0;  // of the lines drawn
  std::size_t memo_lines_ = 0;    // how many are drawn
  std::pair<int, int> memo_selection_{0, 0};  // the caret and selection the logic last saw
  Revision chart_drawn_ = ~Revision{0};       // the chart picture last drawn
  QPushButton* parked_focus_from_ = nullptr;  // a button that had the focus when it was disabled
  bool syncing_ = false;
};
