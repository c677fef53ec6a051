#include "app/qt/health_mark.h"

#include <algorithm>

#include <QPainter>

HealthMark::HealthMark(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HealthMark::SetColour(const QColor& colour) {
  if (colour_ == colour) return;
  colour_ = colour;
  update();
}

// A filled disc with the theme's text colour round it, so it stands out on a dark theme too.
void HealthMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.setBrush(colour_);
  const qreal side = std::min(width(), height()) - 1;
  p.drawEllipse(QRectF(0.5, 0.5, side, side));
}
