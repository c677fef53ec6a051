#pragma once

// The width a label, check box or list asks for its text, as its own size hint works it out, with
// each text measured once. A label's own hint lays its text out three times (as one line, wrapped at
// no width and unwrapped) and a list that adjusts to its contents builds its popup the moment that
// policy is set; the window measures all of them before it first appears.

class QWidget;

int TextWidth(const QWidget& control);
