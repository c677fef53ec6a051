// Under a window manager (openbox): a later copy's startup id reaches the window and the launcher, and
// a window that is not let forward asks for attention. A second X client watches what the window
// sends to the root window and what the window manager sets on it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "app/qt/window_activation.h"

namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

class RootWatcher {
 public:
  RootWatcher() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    std::free(sync);
  }
  ~RootWatcher() { xcb_disconnect(connection_); }

  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : 0;
  }

  std::string Property(xcb_window_t window, const char* name) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  // The client messages sent to the root window so far.
  std::vector<xcb_client_message_event_t> Messages() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        messages_.push_back(*reinterpret_cast<xcb_client_message_event_t*>(event));
      }
      std::free(event);
    }
    return messages_;
  }

  // The startup-notification text `window` sent in pieces, up to its zero byte.
  std::string StartupMessage(xcb_window_t window) {
    const xcb_atom_t begin = Atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom("_NET_STARTUP_INFO");
    std::string text;
    bool started = false;
    for (const auto& m : Messages()) {
      if (m.window != window || m.format != 8) continue;
      if (m.type == begin) started = true, text.clear();
      if (!started || (m.type != begin && m.type != more)) continue;
      const char* piece = reinterpret_cast<const char*>(m.data.data8);
      const std::size_t n = strnlen(piece, 20);
      text.append(piece, n);
      if (n < 20) return text;
    }
    return "(incomplete) " + text;
  }

  // The window manager marks the window as asking for attention.
  bool AsksForAttention(xcb_window_t window) {
    const std::string states = Property(window, "_NET_WM_STATE");
    const xcb_atom_t attention = Atom("_NET_WM_STATE_DEMANDS_ATTENTION");
    for (std::size_t i = 0; i + 4 <= states.size(); i += 4) {
      xcb_atom_t atom;
      std::memcpy(&atom, states.data() + i, 4);
      if (atom == attention) return true;
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  std::vector<xcb_client_message_event_t> messages_;
};

// Another window of the user is in front. The request either brings the window forward or, where
// the window manager does not let it (here: the activation goes nowhere), marks it for attention.
TEST(X11Activation, TheLaunchIsAnsweredAndAWindowNotLetForwardAsksForAttention) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "activation refused" : "activation asked for");
    RootWatcher root;
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const auto id = static_cast<xcb_window_t>(window.winId());

    std::function<void()> refuse = [] {};
    ActivateForRequest(window, {"", "launcher \"7\"_TIME42"}, refused ? refuse : std::function<void()>());
    QElapsedTimer clock;
    clock.start();
    const auto settled = [&] { return window.isActiveWindow() || root.AsksForAttention(id); };
    while (!settled() && clock.elapsed() < 2 * kAttentionDelayMs + 5000) QTest::qWait(50);

    EXPECT_EQ(root.Property(id, "_NET_STARTUP_ID"), "launcher \"7\"_TIME42");
    EXPECT_EQ(root.StartupMessage(id), "remove: ID=\"launcher \\\"7\\\"_TIME42\"");
    EXPECT_TRUE(settled()) << "neither in front nor asking for attention";
    if (refused) {
      EXPECT_FALSE(window.isActiveWindow());
      EXPECT_TRUE(root.AsksForAttention(id));
    }
    EXPECT_EQ(window.winId(), id);
  }
}

}  // namespace
