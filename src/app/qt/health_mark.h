#pragma once

// The small round mark before the health line: a colour that repeats what the line says in words.
// It is drawn only; screen readers and the keyboard pass it by.

#include <QColor>
#include <QWidget>

class HealthMark final : public QWidget {
  Q_OBJECT

 public:
  explicit HealthMark(QWidget* parent = nullptr);

  void SetColour(const QColor& colour);
  QColor Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};
