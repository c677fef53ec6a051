#pragma once

// The top-level windows shown on the X display in DISPLAY (one without a window manager, where they
// are the root window's children), as another X client sees them: which process each belongs to
// (_NET_WM_PID, which Qt and FreeRDP's X11 clients set) and whether it is a dialog. A client that
// logged on shows its session's window; a box of the connector is a dialog.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace xwindows {

struct Window {
  xcb_window_t id = 0;
  pid_t pid = 0;
  bool dialog = false;
};

namespace detail {

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

inline std::vector<std::uint32_t> Words(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 32), nullptr);
  std::vector<std::uint32_t> words;
  if (r && r->format == 32) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    words.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return words;
}

}  // namespace detail

// The mapped top-level windows now; none when the display cannot be reached.
inline std::vector<Window> Shown() {
  std::vector<Window> shown;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return shown;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t pid_atom = detail::Atom(c, "_NET_WM_PID");
  const xcb_atom_t type_atom = detail::Atom(c, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t dialog_atom = detail::Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (!mapped) continue;
      const auto pid = detail::Words(c, children[i], pid_atom);
      const auto types = detail::Words(c, children[i], type_atom);
      Window w;
      w.id = children[i];
      w.pid = pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
      for (const std::uint32_t t : types) w.dialog = w.dialog || t == dialog_atom;
      shown.push_back(w);
    }
    std::free(tree);
  }
  xcb_disconnect(c);
  return shown;
}

// Whether a mapped window of process `pid` shows (a dialog only, when asked for one).
inline bool Shows(pid_t pid, bool dialog = false) {
  for (const Window& w : Shown()) {
    if (w.pid == pid && (!dialog || w.dialog)) return true;
  }
  return false;
}

}  // namespace xwindows
