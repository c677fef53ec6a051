#include "app/qt/connector_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "app/form/control_labels.h"
#include "app/qt/diag_chart_widget.h"
#include "app/qt/window_activation.h"

namespace {

constexpr std::array<LayoutPage, 3> kPages = {LayoutPage::Connect, LayoutPage::Settings, LayoutPage::Diag};

// Room kept between a control's text and the window's right edge, at 96 dpi.
constexpr int kTextMargin = 12;

double ScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The password box shows every character as "*". A proxy of the window's style rather than a style
// sheet, which would put the whole style-sheet machinery into the first paint.
class StarPasswordStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

QWidget* NewWidget(ControlKind kind, QWidget* page) {
  switch (kind) {
    case ControlKind::Label: return new QLabel(page);
    case ControlKind::Edit: return new QLineEdit(page);
    case ControlKind::PasswordEdit: {
      auto* edit = new QLineEdit(page);
      edit->setEchoMode(QLineEdit::Password);
      auto* style = new StarPasswordStyle;
      style->setParent(edit);
      edit->setStyle(style);
      return edit;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(page);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // its size hint follows its entries
      return combo;
    }
    case ControlKind::CheckBox: return new QCheckBox(page);
    case ControlKind::Button: return new QPushButton(page);
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(page);
      memo->setReadOnly(true);
      // Read-only, yet a keyboard user can move in it and select lines to copy.
      memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setContextMenuPolicy(Qt::CustomContextMenu);
      return memo;
    }
    case ControlKind::Chart: return new DiagChartWidget(page);
  }
  return new QWidget(page);
}

}  // namespace

QFont WindowFont(double scale) {
  const QString family = QString::fromUtf8(kFontFamily.data(), static_cast<int>(kFontFamily.size()));
  // Asked of the font list, which the first paint reads anyway: resolving a missing family through
  // QFontInfo would load a stand-in font for nothing, before the window is even mapped.
  QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(static_cast<int>(std::lround(kFontPixelHeight * scale)));
  return font;
}

namespace {

// The icon from plain pixels in the resources: no image decoder, so no image-format plug-in loads
// before the first window.
QIcon BuiltInIcon() {
  constexpr int kSide = 48;
  QFile file(QStringLiteral(":/brannoway-connector-48.rgba"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray pixels = file.readAll();
  if (pixels.size() != kSide * kSide * 4) return {};
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), kSide, kSide, kSide * 4,
                     QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace

ConnectorWindow::ConnectorWindow(QWidget* parent) : QWidget(parent), scale_(ScreenScale()) {
  const auto px = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
  // A fixed dialog: its system menu, minimise and close, no maximise. Set before the native window
  // exists, so nothing is rebuilt.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(BuiltInIcon());
  setFont(WindowFont(scale_));
  setFixedSize(px(kClientWidth), px(kClientHeight));

  // The panel lies under the pages and shows only while they are hidden.
  panel_ = new QLabel(this);
  panel_->setAlignment(Qt::AlignCenter);
  panel_->setGeometry(rect());

  pages_ = new QTabWidget(this);
  pages_->setGeometry(rect());
  for (LayoutPage page : kPages) {
    auto* sheet = new QWidget(pages_);
    page_widgets_[static_cast<std::size_t>(page)] = sheet;
    pages_->addTab(sheet, QString());
  }
  for (const ControlLayout& layout : kWindowLayout) {
    controls_[static_cast<std::size_t>(layout.id)] = MakeControl(layout, Page(layout.page));
  }
  ControlAs<QLabel>(ControlId::lVersion)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = font();
  bold.setBold(true);
  Control(ControlId::eUser)->setFont(bold);
  ControlAs<QPushButton>(ControlId::bConnect)->setDefault(true);
  // Each box and list is announced by its label's text, in whatever language it shows.
  for (const ControlLabel& pair : kControlLabels) ControlAs<QLabel>(pair.label)->setBuddy(Control(pair.control));

  diag_menu_ = new QMenu(this);
  copy_action_ = diag_menu_->addAction(QString());
  diag_menu_->addSeparator();
  clear_action_ = diag_menu_->addAction(QString());
  auto* memo = ControlAs<QPlainTextEdit>(ControlId::mDiag);
  connect(memo, &QWidget::customContextMenuRequested, this,
          [this, memo](const QPoint& at) { diag_menu_->popup(memo->viewport()->mapToGlobal(at)); });
  ApplyTabOrder();
}

QWidget* ConnectorWindow::MakeControl(const ControlLayout& layout, QWidget* page) {
  const auto px = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
  QWidget* widget = NewWidget(layout.kind, page);
  widget->setObjectName(QString::fromUtf8(layout.name.data(), static_cast<int>(layout.name.size())));
  widget->setGeometry(px(layout.left), px(layout.top), px(layout.width), px(layout.height));
  if (layout.tab_order < 0) widget->setFocusPolicy(Qt::NoFocus);
  // A list keeps at least its place's width, and grows only where an entry needs more.
  if (layout.kind == ControlKind::ComboBox) {
    widget->setMinimumWidth(px(layout.width));
    widget->setFixedHeight(px(layout.height));
    widget->installEventFilter(this);
  }
  return widget;
}

void ConnectorWindow::ApplyTabOrder() {
  for (LayoutPage page : kPages) {
    std::vector<const ControlLayout*> order;
    for (const ControlLayout& c : kWindowLayout) {
      if (c.page == page && c.tab_order >= 0) order.push_back(&c);
    }
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tab_order < b->tab_order; });
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(Control(order[i - 1]->id), Control(order[i]->id));
  }
}

void ConnectorWindow::FitToText(ControlId id) {
  const ControlLayout& layout = LayoutOf(id);
  if (layout.kind != ControlKind::Label && layout.kind != ControlKind::CheckBox &&
      layout.kind != ControlKind::ComboBox) {
    return;
  }
  QWidget* widget = Control(id);
  const int designed = static_cast<int>(std::lround(layout.width * scale_));
  const int wanted = std::max(designed, widget->sizeHint().width());
  if (widget->width() == wanted) return;
  // Right-aligned text (the version) keeps its right edge and grows to the left.
  const auto* label = qobject_cast<QLabel*>(widget);
  if (label && (label->alignment() & Qt::AlignRight)) {
    widget->setGeometry(widget->geometry().right() + 1 - wanted, widget->y(), wanted, widget->height());
    return;
  }
  widget->resize(wanted, widget->height());
  // Text that the window's width cannot hold widens the window; it never narrows again, so a
  // language switch back and forth does not make it jump.
  const int right = widget->x() + wanted + static_cast<int>(std::lround(kTextMargin * scale_));
  if (right > width()) {
    setFixedWidth(right);
    panel_->setGeometry(rect());
    pages_->setGeometry(rect());
  }
}

void ConnectorWindow::BringToFront(const instance::ActivationRequest& request) { ActivateForRequest(*this, request); }

void ConnectorWindow::CentreOnScreen() {
  const QScreen* on = screen();
  if (!on) return;
  move(on->availableGeometry().center() - rect().center());
}

void ConnectorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  // Before the window is mapped, so it appears there rather than where the window manager puts it.
  CentreOnScreen();
  if (on_first_show) on_first_show();
  // Activation follows the first show once, from the event loop, whether or not a window manager
  // ever activates the window: a kiosk session without one never does.
  QMetaObject::invokeMethod(
      this, [this] { if (on_first_activate) on_first_activate(); }, Qt::QueuedConnection);
}

void ConnectorWindow::closeEvent(QCloseEvent* event) {
  // The close box, the window menu and Alt+F4 come from the window system; the program's own
  // closes (idle, the session's end) do not.
  if (event->spontaneous() && on_user_close) on_user_close();
  if (on_close) on_close();
  event->accept();
}

// The desktop's icon theme may have the program's icon: asked once the first window is painted, as
// reading it loads Qt's image-format plug-ins.
void ConnectorWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (theme_icon_asked_) return;
  theme_icon_asked_ = true;
  QTimer::singleShot(0, this, [this] {
    const QString name = QStringLiteral("brannoway-connector");
    if (QIcon::hasThemeIcon(name)) setWindowIcon(QIcon::fromTheme(name));
  });
}

// A list takes Ctrl+Tab as a search for a Tab character; the pages get it instead, as from any
// other control.
bool ConnectorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && key.modifiers().testFlag(Qt::ControlModifier)) {
      QCoreApplication::sendEvent(pages_, event);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The Connect button is the window's default button: Enter that no control takes presses it, and a
// focused push button takes Enter itself.
void ConnectorWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  auto* target = qobject_cast<QPushButton*>(focusWidget());
  if (!target) target = ControlAs<QPushButton>(ControlId::bConnect);
  if (target->isVisible() && target->isEnabled()) {
    target->click();
    return;
  }
  QWidget::keyPressEvent(event);
}
