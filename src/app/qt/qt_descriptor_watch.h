#pragma once

// Descriptors watched by Qt's event loop: a socket notifier per descriptor.

#include <map>

#include <QObject>

#include "app/instance/descriptor_watch.h"

class QSocketNotifier;

class QtDescriptorWatch final : public QObject, public instance::DescriptorWatch {
 public:
  explicit QtDescriptorWatch(QObject* parent = nullptr) : QObject(parent) {}

  void Watch(int fd, std::function<void()> readable) override;
  void Unwatch(int fd) override;

 private:
  std::map<int, QSocketNotifier*> notifiers_;
};
