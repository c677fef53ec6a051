// The option controls: showing the profile in them, and writing each change back at once.
#include "app/form/qor_form.h"

#include "app/form/window_sizes.h"
#include "common/text.h"
#include "session/profile_fields.h"

namespace {

// Finds the first entry at or after `from` whose text matches, ignoring ASCII case, or -1 when
// none does; a start of 1 skips the list's first entry.
int IndexOfText(const auto& combo, const std::string& text, int from) {
  for (int i = from; i < combo.Count(); ++i) {
    if (text::EqualsIgnoreCaseAscii(combo.items[i].text, text)) return i;
  }
  return -1;
}

std::int32_t Flag(const TCheckBox& box) { return box.checked ? 1 : 0; }

// The six option boxes and the setting each one stores.
struct OptionBox {
  // Each box is paired with its setting through member pointers, so one loop serves every box; a
  // new box needs an entry here and a click handler below.
  TCheckBox TQorForm::*box;
  std::int32_t TRdpSettings::*field;
};

constexpr OptionBox kOptionBoxes[] = {
    {&TQorForm::cbCompression, &TRdpSettings::compression},
    {&TQorForm::cbDisplayconnectionbar, &TRdpSettings::displayconnectionbar},
    {&TQorForm::cbAllow_font_smoothing, &TRdpSettings::allow_font_smoothing},
    {&TQorForm::cbBitmapcachepersistenable, &TRdpSettings::bitmapcachepersistenable},
    {&TQorForm::cbRedirectclipboard, &TRdpSettings::redirectclipboard},
    {&TQorForm::cbRedirectprinters, &TRdpSettings::redirectprinters},
};

}  // namespace

// The attached size is what cbWindowSizeChange later copies into the profile.
void TQorForm::AddWindowSize(const std::string& winsize, std::int32_t width, std::int32_t heigh) {
  cbWindowSize.items.push_back({winsize, std::make_shared<TScreenSize>(TScreenSize{width, heigh})});
}

// The box is found by its address, not its caption; a box missing from the table stores nothing.
void TQorForm::StoreOption(const TCheckBox& box) {
  for (const OptionBox& o : kOptionBoxes) {
    if (&(this->*o.box) == &box) rdp_.*o.field = Flag(box);
  }
}

void TQorForm::ShowSettingsInControls() {
  // Checking a box from code acts as the user's click would: a stored 5 becomes 1.
  for (const OptionBox& o : kOptionBoxes) {
    TCheckBox& box = this->*o.box;
    // A nonzero stored value checks an unchecked box and is rewritten as 1. A stored 0 leaves the
    // box as it is, so nothing here ever unchecks a box.
    if (rdp_.*o.field == 0 || box.checked) continue;
    box.checked = true;
    StoreOption(box);
  }

  // Entry 0 stays selected for mode 0 or 2, or when no entry matches; otherwise a text such as
  // "1280x1024" is searched from entry 1.
  cbWindowSize.item_index = 0;
  if (rdp_.screen_mode_id != 0 && rdp_.screen_mode_id != 2) {
    const std::string size = std::to_string(rdp_.desktopwidth) + "x" + std::to_string(rdp_.desktopheight);
    if (const int i = IndexOfText(cbWindowSize, size, 1); i >= 1) cbWindowSize.item_index = i;
  }

  // With no matching depth the list shows no selection; with several matches the last one wins.
  cbColor.item_index = -1;
  for (std::size_t i = 0; i < kColorDepths.size(); ++i) {
    if (rdp_.session_bpp == kColorDepths[i]) cbColor.item_index = static_cast<int>(i);
  }
  // A keyboard mode outside 0..2 leaves the list's current selection unchanged.
  if (rdp_.keyboardhook >= 0 && rdp_.keyboardhook <= 2) cbKeys.item_index = rdp_.keyboardhook;

  // A blank address becomes the automatic item. A listed address not found among the entries gives
  // -1, no selection.
  if (text::IsBlank(rdp_.full_address)) rdp_.full_address = kAutoAddress;
  cbServer.item_index = rdp_.full_address == kAutoAddress ? 0 : IndexOfText(cbServer, rdp_.full_address, 0);
}

void TQorForm::cbServerChange() {
  if (cbServer.item_index == 0) {
    rdp_.full_address = kAutoAddress;
  } else if (const auto* item = cbServer.Selected()) {
    rdp_.full_address = item->text;
  }
}

void TQorForm::cbWindowSizeChange() {
  const auto* item = cbWindowSize.Selected();
  if (!item || !item->object) return;
  // Entry 0 gives mode 2 and every other entry gives mode 1; an entry without an attached size
  // changes nothing.
  rdp_.screen_mode_id = cbWindowSize.item_index == 0 ? 2 : 1;
  rdp_.desktopwidth = item->object->Width;
  rdp_.desktopheight = item->object->Heigh;
}

void TQorForm::cbColorChange() {
  // An index of -1, meaning no selection, or one past the table keeps the stored depth.
  if (cbColor.item_index >= 0 && cbColor.item_index < static_cast<int>(kColorDepths.size())) {
    rdp_.session_bpp = kColorDepths[cbColor.item_index];
  }
}

void TQorForm::cbKeysChange() {
  if (cbKeys.item_index >= 0 && cbKeys.item_index <= 2) rdp_.keyboardhook = cbKeys.item_index;
}

void TQorForm::cbCompressionClick() { StoreOption(cbCompression); }
void TQorForm::cbDisplayconnectionbarClick() { StoreOption(cbDisplayconnectionbar); }
void TQorForm::cbAllow_font_smoothingClick() { StoreOption(cbAllow_font_smoothing); }
void TQorForm::cbBitmapcachepersistenableClick() { StoreOption(cbBitmapcachepersistenable); }
void TQorForm::cbRedirectclipboardClick() { StoreOption(cbRedirectclipboard); }
void TQorForm::cbRedirectprintersClick() { StoreOption(cbRedirectprinters); }

namespace {
// Only the red set by a failed Connect check is undone; any other colour stays.
void ResetHighlight(TLabel& label) {
  if (label.font_color == kColorRed) label.font_color = kColorBlack;
}
}  // namespace

void TQorForm::eUserKeyPress() { ResetHighlight(lUser); }
void TQorForm::eUserMouseDown() { ResetHighlight(lUser); }
void TQorForm::ePasswordKeyPress() { ResetHighlight(lPassword); }
void TQorForm::ePasswordMouseDown() { ResetHighlight(lPassword); }
