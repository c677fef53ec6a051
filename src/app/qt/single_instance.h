#pragma once

// One running copy per user, desktop session and executable. The first copy holds a lock in the
// user's private runtime folder and listens on a local socket beside it; a later copy finds the
// lock taken, asks the first copy to show its window, and ends. The first copy lets go when its
// window closes, so a copy started during its shut-down can take over.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "app/instance/instance_rule.h"

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject, public InstanceRendezvous {
  Q_OBJECT

 public:
  // `folder` empty: the user's private runtime folder. `session`: the desktop session's text
  // (instance_session.h); by default the one this process runs in.
  explicit SingleInstance(const std::filesystem::path& executable, std::optional<std::filesystem::path> folder = {},
                          QObject* parent = nullptr, std::optional<std::string> session = {});
  ~SingleInstance() override;

  // True when this is the first copy (or no private folder exists to meet in); it then listens for
  // later copies. False when another copy holds the lock.
  bool Claim() override;

  // Asks the running copy to bring its window to the front; true when it confirmed.
  bool ActivateRunningCopy(int timeout_ms = kActivateTimeoutMs) override;

  std::filesystem::path SocketPath() const { return socket_path_; }

  // Stops answering and frees the lock; called when the window has closed.
  void Release();

 signals:
  void activationRequested();

 private:
  void Accept();
  void Serve(QLocalSocket* socket);

  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  QLocalServer* server_ = nullptr;
};
