#pragma once

// One running copy per user and executable. The first copy holds a lock in the user's private
// runtime folder and listens on a local socket beside it; a later copy finds the lock taken, asks
// the first copy to show its window, and ends.

#include <filesystem>
#include <memory>
#include <optional>

#include <QObject>

#include "app/instance_rule.h"

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject, public InstanceRendezvous {
  Q_OBJECT

 public:
  // `folder` empty: the user's private runtime folder.
  explicit SingleInstance(const std::filesystem::path& executable, std::optional<std::filesystem::path> folder = {},
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the first copy (or no private folder exists to meet in); it then listens for
  // later copies. False when another copy holds the lock.
  bool Claim() override;

  // Asks the running copy to bring its window to the front; true when it confirmed.
  bool ActivateRunningCopy(int timeout_ms = kActivateTimeoutMs) override;

  std::filesystem::path SocketPath() const { return socket_path_; }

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
