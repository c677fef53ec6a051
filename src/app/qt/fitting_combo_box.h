#pragma once

// A drop-down list that tells the width its entries ask for, worked out the way Qt's size hint of a
// list that adjusts to its contents works it out. That size policy itself builds the list's popup
// (a list view, its model hooks and delegate) as soon as it is set, long before anybody opens it;
// measured here, the popup is built when it is first shown.

#include <QComboBox>

class FittingComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // The widest entry's text in the list's font, with the frame and arrow of its style around it.
  int EntriesWidth() const;
};
