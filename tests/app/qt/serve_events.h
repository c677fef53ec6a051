#pragma once

#include <chrono>
#include <future>

#include <QCoreApplication>
#include <QEventLoop>

// Serves the GUI thread's event loop until `done` is ready, then gives its value.
template <typename T>
T ServeUntil(std::future<T>& done) {
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done.get();
}
