#pragma once

// Where copies of the connector meet on Linux: a lock file and a Unix socket beside it in the user's
// private runtime folder, one pair per executable and desktop session. The first copy holds the lock
// and answers on the socket; a later copy finds the lock taken, asks the first over the socket to
// show its window, handing over its launch tokens, and ends. Only the same user is answered.
//
// Any program of the user can connect, so the first copy keeps little for it: at most
// kMaxConnections connections at once (a new one pushes out the oldest), each dropped when it has
// not sent its request within kSilentLimit, each read a line at a time and dropped once it has sent
// kMaxRequestBytes without a line end, and when the process runs out of descriptors it stops
// accepting for kAcceptPause instead of being woken again and again by the same waiting peer.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/instance/activation_request.h"
#include "app/instance/descriptor_watch.h"
#include "app/instance/instance_rule.h"

namespace instance {

inline constexpr std::size_t kMaxConnections = 8;
// A request is one line; a peer that sends more without a line end is not one of ours.
inline constexpr std::size_t kMaxRequestBytes = 4096;
inline constexpr std::chrono::milliseconds kSilentLimit{2000};
inline constexpr std::chrono::milliseconds kAcceptPause{500};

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

  // The tokens of this process's own launch, which a request to the running copy hands over
  // (taken out of the environment at start-up); none until given.
  void HandOver(ActivationRequest launch) { launch_ = std::move(launch); }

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
  using Clock = std::chrono::steady_clock;
  struct Connection {
    std::string received;  // what it has sent so far
    Clock::time_point since;
  };

  void Listen();
  void WatchListener();
  void AcceptPending();
  void Read(int fd);
  void Drop(int fd);
  void DropSilent();
  void TimerExpired();
  void ArmTimer();

  ActivationRequest launch_;
  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int timer_fd_ = -1;  // wakes the loop for the next silent connection or the end of a pause
  bool timer_watched_ = false;
  std::optional<Clock::time_point> accept_paused_until_;
  DescriptorWatch* watch_ = nullptr;
  Requested requested_;
  std::map<int, Connection> connections_;
};

}  // namespace instance
