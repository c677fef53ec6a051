#pragma once

// The connector's window as Qt widgets: every control of the window layout on its page, at its
// place scaled to the screen, in its tab order. It knows nothing of what the controls mean; the
// binding fills them and forwards their events.

#include <array>
#include <functional>

#include <QWidget>

#include "app/form/window_layout.h"
#include "app/instance/activation_request.h"

class QLabel;
class QMenu;
class QAction;
class QTabWidget;

class ConnectorWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ConnectorWindow(QWidget* parent = nullptr);

  QWidget* Control(ControlId id) const { return controls_[static_cast<std::size_t>(id)]; }
  template <typename Widget>
  Widget* ControlAs(ControlId id) const { return static_cast<Widget*>(Control(id)); }

  QTabWidget* Pages() const { return pages_; }
  QWidget* Page(LayoutPage page) const { return page_widgets_[static_cast<std::size_t>(page)]; }
  QLabel* Panel() const { return panel_; }
  QMenu* DiagMenu() const { return diag_menu_; }
  QAction* DiagCopyAction() const { return copy_action_; }
  QAction* DiagClearAction() const { return clear_action_; }
  double Scale() const { return scale_; }

  // Widens a label, check box or list whose text needs more room than its place at 96 dpi, as the
  // substitute font is often wider than Tahoma; the window widens with it where its edge is near.
  void FitToText(ControlId id);

  // Restores the window if it is minimised and brings it to the front, for a later copy's request.
  void BringToFront(const instance::ActivationRequest& request = {});

  // Hooks for the window's life: first show; activation, once, from the event loop right after
  // the first show; the user's own close (from the window system), before the close; close.
  std::function<void()> on_first_show;
  std::function<void()> on_first_activate;
  std::function<void()> on_user_close;
  std::function<void()> on_close;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeControl(const ControlLayout& layout, QWidget* page);
  void ApplyTabOrder();
  void CentreOnScreen();

  double scale_ = 1.0;
  QTabWidget* pages_ = nullptr;
  QLabel* panel_ = nullptr;
  QMenu* diag_menu_ = nullptr;
  QAction* copy_action_ = nullptr;
  QAction* clear_action_ = nullptr;
  std::array<QWidget*, 3> page_widgets_{};
  std::array<QWidget*, kWindowLayout.size()> controls_{};
  bool shown_ = false;
  bool theme_icon_asked_ = false;
};

// Tahoma where the system has it, else the platform's sans serif, at the window's pixel size.
QFont WindowFont(double scale);
