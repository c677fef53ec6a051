#pragma once

// Answers the message box that a call shows, and tells what the box looked like.

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

struct SeenBox {
  bool shown = false;
  QString caption;
  QString text;
  QWidget* owner = nullptr;
  bool modal = false;
  QPoint centre;
  Qt::TextFormat format = Qt::AutoText;
  Qt::WindowFlags flags;
  QString yes, no;  // the texts of its Yes and No buttons, where it has them
  bool owner_on_top = false;  // the window that owns it was made to stay on top meanwhile
};

// Runs `show`, which opens a box and waits for it; the box is answered with `answer` once it shows.
inline SeenBox AnswerBox(const std::function<void()>& show, QMessageBox::StandardButton answer = QMessageBox::Ok) {
  SeenBox seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || seen.shown) return;
    const auto text_of = [box](QMessageBox::StandardButton b) { return box->button(b) ? box->button(b)->text() : QString(); };
    seen = {true, box->windowTitle(), box->text(), box->parentWidget(), box->isModal(), box->frameGeometry().center(),
            box->textFormat(), box->windowFlags(), text_of(QMessageBox::Yes), text_of(QMessageBox::No),
            box->parentWidget() && box->parentWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
    box->done(answer);
  });
  poll.start(20);
  show();
  return seen;
}
