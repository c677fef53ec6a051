#pragma once

// The diagnostics log's text box grows at its end without taking the reader's place: a reader at
// the last line follows the new lines, one who scrolled up stays where they are, and the caret and
// selection stay put either way.

#include <windows.h>

#include <string>

void AppendToLog(HWND memo, const std::wstring& added);
