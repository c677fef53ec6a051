#pragma once

// Where copies of the connector meet on Linux: a lock file and a Unix socket beside it in the user's
// private runtime folder, one pair per executable and desktop session. The first copy holds the lock
// and answers on the socket; a later copy finds the lock taken, asks the first over the socket to
// show its window, handing over its launch tokens, and ends. Only the same user is answered.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/instance/activation_request.h"
#include "app/instance/descriptor_watch.h"
#include "app/instance/instance_rule.h"

namespace instance {

class LocalRendezvous final : public InstanceRendezvous {
 public:
  using Requested = std::function<void(const ActivationRequest&)>;

  // `folder` empty: the user's private runtime folder. `session`: the desktop session's text
  // (instance_session.h); by default the one this process runs in.
  explicit LocalRendezvous(const std::filesystem::path& executable, std::optional<std::filesystem::path> folder = {},
                           std::optional<std::string> session = {});
  ~LocalRendezvous() override;
  LocalRendezvous(const LocalRendezvous&) = delete;
  LocalRendezvous& operator=(const LocalRendezvous&) = delete;

  // True when this is the first copy (or no private folder exists to meet in); it then listens for
  // later copies. False when another copy holds the lock.
  bool Claim() override;

  // Asks the running copy to bring its window forward with this process's launch tokens; true
  // when it confirmed.
  bool ActivateRunningCopy(int timeout_ms) override;
  bool ActivateRunningCopy(const ActivationRequest& request, int timeout_ms);

  // The first copy answers later ones through `watch`, handing each request to `requested` on the
  // UI thread. Requests that came before are served as soon as the loop runs. `watch` outlives
  // this rendezvous.
  void Answer(DescriptorWatch& watch, Requested requested);

  // Stops answering and frees the lock; called when the window has closed.
  void Release();

  std::filesystem::path SocketPath() const { return socket_path_; }

 private:
  void Listen();
  void AcceptPending();
  void Read(int fd);
  void Drop(int fd);

  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  DescriptorWatch* watch_ = nullptr;
  Requested requested_;
  std::map<int, std::string> connections_;  // what each connection has sent so far
};

}  // namespace instance
