#pragma once

// The window's controls as plain state. The window's logic reads and writes these; a front end
// draws them and forwards the user's events to the handlers. Nothing here knows a toolkit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kColorBlack = 0x000000;
inline constexpr std::uint32_t kColorRed = 0xFF0000;

struct TLabel {
  std::string caption;
  std::uint32_t font_color = kColorBlack;
  bool enabled = true;
  bool visible = true;
};

struct TEdit {
  std::string text;
  bool enabled = true;
};

struct TCheckBox {
  std::string caption;
  bool checked = false;
};

struct TButton {
  std::string caption;
  bool enabled = true;
  int tag = 0;
};

struct TMenuItem {
  std::string caption;
};

// A selection-only drop-down list whose entries each carry one object.
template <typename Object>
struct TComboBox {
  struct Item {
    std::string text;
    std::shared_ptr<Object> object;
  };
  std::vector<Item> items;
  int item_index = -1;  // -1: nothing selected

  int Count() const { return static_cast<int>(items.size()); }
  const Item* Selected() const { return item_index >= 0 && item_index < Count() ? &items[item_index] : nullptr; }
};

struct NoObject {};
using TTextComboBox = TComboBox<NoObject>;

// The log: its lines, and where the caret and selection stand.
struct TMemo {
  std::vector<std::string> lines;
  int sel_start = 0;
  int sel_length = 0;

  void Append(std::string line) { lines.push_back(std::move(line)); }
  std::string Text() const;  // every line followed by CR LF
};

struct TTimer {
  bool enabled = false;
  int interval_ms = 1000;
  int tag = 0;
};

enum class Page { Connect = 0, Settings = 1, Diag = 2 };

struct TPageControl {
  bool visible = true;
  Page active_page = Page::Connect;
};

struct TPanel {
  std::string caption;
};

struct TTabSheet {
  std::string caption;
};

// Width and height of one window-size entry; 0 x 0 means full screen.
struct TScreenSize {
  std::int32_t Width = 0;
  std::int32_t Heigh = 0;
};
