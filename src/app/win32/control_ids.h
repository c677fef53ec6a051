#pragma once

// Command identifiers of the window's controls, so Win32 code (and tests reading the window back)
// can find a control with GetDlgItem on its page.

#include "app/form/window_layout.h"

inline constexpr int kFirstControlCommand = 1000;

constexpr int CommandOf(ControlId id) { return kFirstControlCommand + static_cast<int>(id); }

// The tab control, a direct child of the main window.
inline constexpr int kTabsCommand = 900;
// The pages, direct children of the main window, in the tab order.
inline constexpr int kFirstPageCommand = 901;

// The diagnostics log's context menu.
inline constexpr int kMenuCopy = 1;
inline constexpr int kMenuClear = 2;
