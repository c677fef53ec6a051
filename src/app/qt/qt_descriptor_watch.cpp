#include "app/qt/qt_descriptor_watch.h"

#include <QSocketNotifier>

void QtDescriptorWatch::Watch(int fd, std::function<void()> readable) {
  Unwatch(fd);
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [readable = std::move(readable)] { readable(); });
  notifiers_[fd] = notifier;
}

// The notifier may be the one whose signal is running: it goes once the signal has returned.
void QtDescriptorWatch::Unwatch(int fd) {
  const auto it = notifiers_.find(fd);
  if (it == notifiers_.end()) return;
  it->second->setEnabled(false);
  it->second->disconnect(this);
  it->second->deleteLater();
  notifiers_.erase(it);
}
