#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The entries of the window-size list in order. Entry 0 is full screen; its text is the
// language's STR_FullScreen.
struct WindowSizeRow {
  std::string_view text;  // empty for entry 0
  std::int32_t width;
  std::int32_t height;
};

inline constexpr std::array<WindowSizeRow, 8> kWindowSizes = {{
    {"", 0, 0},
    {"1024x768", 1024, 768},
    {"1280x720", 1280, 720},
    {"1280x768", 1280, 768},
    {"1280x1024", 1280, 1024},
    {"1366x768", 1366, 768},
    {"1440x900", 1440, 900},
    {"1920x1080", 1920, 1080},
}};

// The fixed entries of the other lists.
inline constexpr std::array<std::string_view, 2> kLanguageEntries = {"Русский", "English"};
inline constexpr std::string_view kLanguageLabel = "Language / Язык";
inline constexpr std::array<std::string_view, 4> kColorEntries = {
    "Low Color - 15 bit", "High Color - 16 bit", "True Color - 24 bit", "Best quality - 32 bit"};
inline constexpr std::array<std::int32_t, 4> kColorDepths = {15, 16, 24, 32};
inline constexpr int kKeysDesignSelection = 2;
