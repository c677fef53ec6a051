#pragma once

// Qt's own width hints, as a yardstick for the widths the window works out itself.

#include <QComboBox>

// What a list that adjusts to its contents asks: a twin with the same font and entries and that size
// policy (which builds the twin's popup, not the list's).
inline int QtListWidthHint(const QComboBox& list) {
  QComboBox twin;
  twin.setFont(list.font());
  twin.setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (int i = 0; i < list.count(); ++i) twin.addItem(list.itemText(i));
  return twin.sizeHint().width();
}
