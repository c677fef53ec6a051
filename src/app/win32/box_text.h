#pragma once

// An edit box's text to and from the core's UTF-8 through buffers that are wiped after use, so a
// password passing through leaves no copy behind in the front end.

#include <windows.h>

#include <functional>
#include <string_view>

// Reads the box's text and hands it to `use` as UTF-8; the view is valid only during the call.
void ReadBoxText(HWND box, const std::function<void(std::string_view utf8)>& use);
void WriteBoxText(HWND box, std::string_view utf8);
