#pragma once

// What a screen reader hears of the diagnostics chart: its page's name, the role of a chart, and
// the summary lines (the chart's window text) as its description. The system's own accessible
// object of the window answers the other questions of IAccessible. It offers IAccessible and
// IOleWindow, both its own, and no other interface, so it keeps one identity.
//
// The accessibility library and COM load only when a screen reader first asks, never at start.

#include <windows.h>

// The answer to the chart's WM_GETOBJECT; 0 (the system's default) for any object but its client
// area, or when the libraries cannot be had.
LRESULT AnswerChartObject(HWND chart, WPARAM wp, LPARAM lp);
