#include "app/qt/text_width.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QPicture>
#include <QStyle>
#include <QTextDocument>

#include "app/qt/fitting_combo_box.h"

namespace {

// A plain one-line label: its text's bounding box in its font with the label's margins and indent,
// as QLabel works out its hint for such text. Empty, rich, wrapped or picture labels ask the label.
int LabelWidth(const QLabel& label) {
  const QString text = label.text();
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (text.isEmpty() || rich || label.wordWrap() || !label.pixmap().isNull() || !label.picture().isNull() || label.movie()) {
    return label.sizeHint().width();
  }
  int flags = QStyle::visualAlignment(label.layoutDirection(), label.alignment()) & ~(Qt::AlignHCenter | Qt::AlignVCenter);
  // An '&' before a letter names the buddy's key and is not shown.
  if (label.buddy() && text.contains(u'&')) flags |= Qt::TextShowMnemonic;
  const QFontMetrics metrics = label.fontMetrics();
  const QMargins margins = label.contentsMargins();
  int extra = 2 * label.margin() + margins.left() + margins.right();
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) indent = metrics.horizontalAdvance(u'x') - 2 * label.margin();
  if (indent > 0 && (flags & (Qt::AlignLeft | Qt::AlignRight))) extra += indent;
  constexpr int kRoom = 2000;  // wide enough for any one line
  const int width = metrics.boundingRect(0, 0, kRoom - extra, kRoom, flags, text).width();
  return std::max(width + extra, label.minimumWidth());
}

}  // namespace

int TextWidth(const QWidget& control) {
  if (const auto* list = dynamic_cast<const FittingComboBox*>(&control)) return list->EntriesWidth();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return LabelWidth(*label);
  return control.sizeHint().width();  // a check box measures its text once
}
