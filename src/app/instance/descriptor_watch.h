#pragma once

// The event loop's part in serving local sockets: it calls back on the UI thread whenever a
// descriptor can be read, so nothing waits on a peer. A front end implements it with its loop's
// own notifier.

#include <functional>

namespace instance {

class DescriptorWatch {
 public:
  virtual ~DescriptorWatch() = default;
  // From now on `readable` runs each time `fd` can be read (or has hung up).
  virtual void Watch(int fd, std::function<void()> readable) = 0;
  // Stops watching `fd`; may be called from inside its own `readable`.
  virtual void Unwatch(int fd) = 0;
};

}  // namespace instance
