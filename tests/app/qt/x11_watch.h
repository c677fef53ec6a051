#pragma once

// A second X client for tests: reads the properties of a window and what was sent to the root window
// (client messages), as a window manager or a launcher sees them.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace x11 {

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

  // A property of 32-bit values (atoms, cardinals, hints), one entry each.
  std::vector<std::uint32_t> Words(xcb_window_t window, const char* name) {
    const std::string bytes = Property(window, name);
    std::vector<std::uint32_t> words(bytes.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }

  bool HasAtom(xcb_window_t window, const char* property, const char* atom) {
    const auto atoms = Words(window, property);
    return std::find(atoms.begin(), atoms.end(), Atom(atom)) != atoms.end();
  }

  // Asks the window to close as a window manager does for its close box: WM_DELETE_WINDOW.
  void AskToClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  // The window manager marks the window as asking for attention.
  bool AsksForAttention(xcb_window_t window) {
    return HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION");
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  std::vector<xcb_client_message_event_t> messages_;
};

}  // namespace x11
