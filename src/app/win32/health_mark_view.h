#pragma once

// The small round mark before the health line, as a native control: a window class of its own that
// fills a disc with the colour of the line's state, on its page's background. In high contrast it
// takes the theme's text colour instead; the line's words carry the state either way. The mouse
// and the keyboard pass it by.

#include <windows.h>

#include <cstdint>

inline constexpr wchar_t kHealthMarkClass[] = L"BrannowayConnectorHealthMark";

void RegisterHealthMarkClass();

// The colour of the disc, as 0xRRGGBB.
void SetHealthMarkColour(HWND mark, std::uint32_t rgb);
std::uint32_t HealthMarkColourOf(HWND mark);
