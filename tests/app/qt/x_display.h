#pragma once

// Private X servers for tests: Xvfb on a display it picks itself, and optionally a window manager.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace xdisplay {

// Starts Xvfb and points DISPLAY at it; its -displayfd tells which display it took. -1 on failure.
inline pid_t StartXvfb() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::string fd = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd.data(), const_cast<char*>("-screen"),
                  const_cast<char*>("0"), const_cast<char*>("800x600x24"), const_cast<char*>("-nolisten"),
                  const_cast<char*>("tcp"), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0) return -1;
  ::close(fds[1]);
  std::string display;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  if (display.empty()) return -1;
  ::setenv("DISPLAY", (":" + display).c_str(), 1);
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// True once a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
inline bool WindowManagerRuns() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
  bool runs = false;
  if (atom && atom->atom != XCB_ATOM_NONE) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    runs = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
  }
  std::free(atom);
  xcb_disconnect(connection);
  return runs;
}

// Starts openbox on DISPLAY and waits until it manages the screen. -1 on failure. A server that
// has just started may turn the first connections away, so an openbox that ends at once is retried.
inline pid_t StartOpenbox() {
  char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
  for (int attempt = 0; attempt < 20; ++attempt) {
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "openbox", nullptr, nullptr, argv, environ) != 0) return -1;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      if (WindowManagerRuns()) return pid;
      ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) Stop(pid);
  }
  return -1;
}

}  // namespace xdisplay
