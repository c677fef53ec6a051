// What the binding sends to the controls: nothing when nothing shown changed, only to the control
// that did otherwise, the password box read only when it reports a change, and a log that grows
// without taking the reader's place.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "win32_fixture.h"

namespace {

// Every message sent to a window of this thread while it lives, by window.
class SentMessages {
 public:
  SentMessages() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
  }
  ~SentMessages() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  const std::multimap<HWND, UINT>& Seen() const { return seen_; }
  std::size_t Count(HWND w, UINT message) const {
    std::size_t n = 0;
    for (auto [it, end] = seen_.equal_range(w); it != end; ++it) n += it->second == message;
    return n;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && current_) {
      const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
      current_->seen_.emplace(sent->hwnd, sent->message);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static inline SentMessages* current_ = nullptr;
  HHOOK hook_ = nullptr;
  std::multimap<HWND, UINT> seen_;
};

class RedrawTest : public Win32WindowTest {
 protected:
  // The controls (of the layout) that were sent anything.
  std::set<std::string> Touched(const SentMessages& sent) {
    std::set<std::string> names;
    for (const ControlLayout& l : kWindowLayout) {
      if (sent.Seen().count(Control(l.id))) names.insert(std::string(l.name));
    }
    return names;
  }
};

TEST_F(RedrawTest, OnlyControlsWhoseStateMovedAreDrawnAndThePasswordIsReadOnlyOnItsChange) {
  Open();
  Settle();
  {
    const SentMessages sent;
    connector_->Binding().Call([this] { Form().AppEventsIdle(); });
    connector_->Binding().Call([this] { Form().AppEventsMessage(kMsgKeyDown); });
    connector_->Binding().Sync();
    EXPECT_TRUE(sent.Seen().empty()) << sent.Seen().size() << " messages, first to " << sent.Seen().begin()->second;
  }
  {
    const SentMessages sent;
    connector_->Binding().Call([this] { Form().lUser.caption = std::string("Учётная запись"); });
    EXPECT_EQ(Touched(sent), std::set<std::string>{"lUser"});
    EXPECT_EQ(sent.Count(Control(ControlId::lUser), WM_SETTEXT), 1u);
  }
  {
    // A language switch redraws every text, but never reads the password box.
    const SentMessages sent;
    ChooseEntry(ControlId::cbLang, 1);
    EXPECT_EQ(sent.Count(Control(ControlId::lPassword), WM_SETTEXT), 1u);
    EXPECT_EQ(sent.Count(Control(ControlId::ePassword), WM_GETTEXT), 0u);
    EXPECT_EQ(sent.Count(Control(ControlId::ePassword), WM_SETTEXT), 0u);
  }
  {
    // Typing reads it once, and writes nothing back into it.
    const SentMessages sent;
    SendMessageW(Control(ControlId::ePassword), WM_CHAR, L'p', 0);
    EXPECT_EQ(sent.Count(Control(ControlId::ePassword), WM_GETTEXT), 1u);
    EXPECT_EQ(sent.Count(Control(ControlId::ePassword), WM_SETTEXT), 0u);
    EXPECT_EQ(Form().ePassword.text->view(), "p");
  }
  {
    // A new entry point list entry at the end is added alone; the selection is kept.
    const SentMessages sent;
    connector_->Binding().Call([this] { Form().cbServer.items.push_back({"127.0.0.17", nullptr}); });
    EXPECT_EQ(Touched(sent), std::set<std::string>{"cbServer"});
    EXPECT_EQ(sent.Count(Control(ControlId::cbServer), CB_RESETCONTENT), 0u);
    EXPECT_EQ(sent.Count(Control(ControlId::cbServer), CB_ADDSTRING), 1u);
    EXPECT_EQ(ComboText(Control(ControlId::cbServer), 7), L"127.0.0.17");
    EXPECT_EQ(SendMessageW(Control(ControlId::cbServer), CB_GETCURSEL, 0, 0), 0);
  }
  {
    // An entry renamed fills the list again, selection included.
    connector_->Binding().Call([this] { Form().cbServer.item_index = 3; });
    const SentMessages sent;
    connector_->Binding().Call([this] { Form().cbServer.SetItemText(2, "renamed"); });
    EXPECT_EQ(sent.Count(Control(ControlId::cbServer), CB_RESETCONTENT), 1u);
    EXPECT_EQ(ComboText(Control(ControlId::cbServer), 2), L"renamed");
    EXPECT_EQ(SendMessageW(Control(ControlId::cbServer), CB_GETCURSEL, 0, 0), 3);
  }
}

// A figure that changes only what a row shows replaces that row alone: an open list keeps its
// place in the rows, and nothing else is drawn again.
TEST_F(RedrawTest, ARowWhoseFigureChangesIsReplacedAlone) {
  Open();
  Settle();
  HWND list = Control(ControlId::cbServer);
  connector_->Binding().Call([this] { Form().cbServer.item_index = 5; });
  for (const std::uint32_t average : {12u, 14u}) {
    ServerList targets = MakeServerList({"127.0.0.13", "127.0.0.8"});
    *targets[0].values = {average, average, 0, 0, 5, 0};
    const SentMessages sent;
    connector_->Binding().Call([&] { Form().RecordCycle({2024, 3, 5, 14, 7, 9}, targets); });
    EXPECT_EQ(sent.Count(list, CB_RESETCONTENT), 0u);
    EXPECT_EQ(sent.Count(list, CB_ADDSTRING), 0u);
    EXPECT_EQ(sent.Count(list, CB_INSERTSTRING), 1u);
    EXPECT_EQ(ComboText(list, 3), L"127.0.0.13 — " + std::to_wstring(average) + L" мс");
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 5);
  }
}

TEST_F(RedrawTest, TheLogKeepsAReadersPlaceAndFollowsAReaderAtItsEnd) {
  Open();
  ShowPage(2);
  HWND memo = Control(ControlId::mDiag);
  const auto append = [this](int from, int to) {
    connector_->Binding().Call([&] {
      for (int i = from; i < to; ++i) Form().mDiag.Append("line " + std::to_string(i));
    });
  };
  const auto first_visible = [memo] { return static_cast<int>(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0)); };
  append(0, 100);
  const int at_end = first_visible();
  ASSERT_GT(at_end, 50) << "a reader at the end follows the new lines";
  append(100, 110);
  EXPECT_EQ(first_visible(), at_end + 10);

  // Scrolled up, with a few characters selected: the next lines change neither.
  SendMessageW(memo, EM_SETSEL, 3, 9);
  SendMessageW(memo, WM_VSCROLL, SB_TOP, 0);
  SendMessageW(memo, EM_LINESCROLL, 0, 20);
  ASSERT_EQ(first_visible(), 20);
  append(110, 130);
  EXPECT_EQ(first_visible(), 20);
  DWORD start = 0, end = 0;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 9u);
  EXPECT_EQ(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 130);
}

}  // namespace
