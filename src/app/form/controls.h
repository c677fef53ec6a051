#pragma once

// The window's controls as plain state. The window's logic reads and writes these; a front end
// draws them and forwards the user's events to the handlers. Nothing here knows a toolkit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/form/shown.h"
#include "common/secret_text.h"

// Colours as 0xRRGGBB. Black is the design's plain text colour: front ends draw it in the system's
// text colour, so a high-contrast theme keeps the labels readable; red is drawn as red.
inline constexpr std::uint32_t kColorBlack = 0x000000;
inline constexpr std::uint32_t kColorRed = 0xFF0000;

struct TLabel {
  Shown<std::string> caption;
  Shown<std::uint32_t> font_color = kColorBlack;
  Shown<bool> enabled = true;
  Shown<bool> visible = true;

  Revision revision() const { return caption.revision() + font_color.revision() + enabled.revision() + visible.revision(); }
};

template <typename Text>
struct TEditOf {
  Shown<Text> text;
  Shown<bool> enabled = true;

  Revision revision() const { return text.revision() + enabled.revision(); }
};

using TEdit = TEditOf<std::string>;

// The password box: its text is wiped wherever it is replaced or released.
using TPasswordEdit = TEditOf<SecretText>;

struct TCheckBox {
  Shown<std::string> caption;
  Shown<bool> checked = false;

  Revision revision() const { return caption.revision() + checked.revision(); }
};

struct TButton {
  Shown<std::string> caption;
  Shown<bool> enabled = true;
  int tag = 0;

  Revision revision() const { return caption.revision() + enabled.revision(); }
};

struct TMenuItem {
  Shown<std::string> caption;
};

// A selection-only drop-down list whose entries each carry one object.
template <typename Object>
struct TComboBox {
  struct Item {
    std::string text;
    std::shared_ptr<Object> object;
    // What the list shows for the entry when that is more than its text (the entry point's figure);
    // empty: the text. Handlers read the text alone.
    std::string row{};

    const std::string& Display() const { return row.empty() ? text : row; }
    bool operator==(const Item&) const = default;
  };
  ShownList<Item> items;
  Shown<int> item_index = -1;  // -1: nothing selected

  int Count() const { return static_cast<int>(items.size()); }
  const Item* Selected() const { return item_index >= 0 && item_index < Count() ? &items[item_index] : nullptr; }
  // Gives one entry a new text; its object and the selection stay.
  void SetItemText(int index, std::string text) { items.Set(index, {std::move(text), items[index].object}); }
  Revision revision() const { return items.revision() + item_index.revision(); }
};

struct NoObject {};
using TTextComboBox = TComboBox<NoObject>;

// The log: its lines, and where the caret and selection stand.
struct TMemo {
  ShownList<std::string> lines;
  Shown<int> sel_start = 0;
  Shown<int> sel_length = 0;
  Shown<bool> visible = true;

  void Append(std::string line) { lines.push_back(std::move(line)); }
  std::string Text() const;  // every line followed by CR LF
  Revision revision() const {
    return lines.revision() + sel_start.revision() + sel_length.revision() + visible.revision();
  }
};

// The diagnostics chart. What it shows comes from the cycle history: `cycles` moves with every
// cycle recorded (and the emptying at a start), `language` with the language of its texts. A front
// end draws it anew only when picture() moved (or its size changed).
struct TDiagChart {
  Shown<bool> visible = false;
  Shown<Revision> cycles = 0;
  Shown<std::string> language;

  Revision picture() const { return cycles.revision() + language.revision(); }
  Revision revision() const { return visible.revision() + picture(); }
};

// The network to the service as the Connect page's health line tells it.
enum class HealthState { Good, Unstable, NoAnswer };

// The health line and the mark beside it: hidden until the diagnostics' first cycle, and again
// when they stop. Never takes the keyboard.
struct THealthLine {
  Shown<std::string> caption;
  Shown<HealthState> state = HealthState::Good;
  Shown<bool> visible = false;

  Revision revision() const { return caption.revision() + state.revision() + visible.revision(); }
};

struct TTimer {
  bool enabled = false;
  int interval_ms = 1000;
  int tag = 0;
};

enum class Page { Connect = 0, Settings = 1, Diag = 2 };

struct TPageControl {
  Shown<bool> visible = true;
  Shown<Page> active_page = Page::Connect;

  Revision revision() const { return visible.revision() + active_page.revision(); }
};

struct TPanel {
  Shown<std::string> caption;
};

struct TTabSheet {
  Shown<std::string> caption;
};

// Width and height of one window-size entry; 0 x 0 means full screen.
struct TScreenSize {
  std::int32_t Width = 0;
  std::int32_t Heigh = 0;
};
