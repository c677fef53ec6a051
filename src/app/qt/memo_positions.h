#pragma once

// The log's caret and selection are counted, as the window logic counts them, in characters of its
// text with every line ended by CR LF; the widget counts one character per line break.

#include <string>
#include <vector>

class QTextDocument;

// A position in the logic's count for a position in the widget's document.
int LogicPosition(const QTextDocument& document, int widget_position);

// The widget document's position for a position in the logic's count, clamped to the document.
int WidgetPosition(const QTextDocument& document, int logic_position);
