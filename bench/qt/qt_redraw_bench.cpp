// Processor time the Qt window spends per mouse move over it, and per new log line, with a short
// and with a long diagnostics log; and per diagnostics cycle, the window's cost while it sits idle
// with the diagnostics running. The window runs off screen over the real window logic, with its
// settings in a fresh home folder and stand-ins for the network and the RDP client, so nothing leaves
// the machine. Prints figures; asserts nothing.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "app/qt/connector_window.h"
#include "app/qt/form_binding.h"
#include "app/qt/qt_connector.h"
#include "app/qt/connector_fixture.h"

namespace {

double ProcessCpuUs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Processor time per call of `step`, in microseconds.
double PerCall(int calls, const std::function<void(int)>& step) {
  const double start = ProcessCpuUs();
  for (int i = 0; i < calls; ++i) step(i);
  return (ProcessCpuUs() - start) / calls;
}

void Fill(ConnectorFixture& fixture, int lines) {
  TQorForm& form = fixture.connector().Form();
  for (int i = 0; i < lines; ++i) form.mDiag.Append("12:00:00 127.0.0.1: 5 sent, 0 lost, average 12 ms, largest 20 ms");
  fixture.connector().Binding().Sync();
}

void MouseMoves(int log_lines) {
  ConnectorFixture fixture;
  Fill(fixture, log_lines);
  ConnectorWindow& window = fixture.connector().Window();
  QWidget* target = window.Control(ControlId::cbSaveCred);
  const double us = PerCall(20000, [&](int i) {
    const QPointF at(5 + i % 50, 5);
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  });
  std::printf("mouse move over the window, log of %5d lines: %8.2f us of processor time each\n", log_lines, us);
}

void NewLogLines(int log_lines) {
  ConnectorFixture fixture;
  Fill(fixture, log_lines);
  TQorForm& form = fixture.connector().Form();
  const double us = PerCall(200, [&](int) {
    form.mDiag.Append("12:00:00 127.0.0.1: 5 sent, 0 lost, average 12 ms, largest 20 ms");
    fixture.connector().Binding().Sync();
  });
  std::printf("one new log line drawn,  log of %5d lines: %8.2f us of processor time each\n", log_lines, us);
}

// A cycle as the diagnostics hand it to the window (the log writes nothing for it, the chart is
// hidden, as by default), then drawn. The watched entry point's average moves every cycle, so all it
// shows changes.
void DiagnosticsCycles() {
  ConnectorFixture fixture;
  TQorForm& form = fixture.connector().Form();
  ServerList targets = MakeServerList({"127.0.0.3", "127.0.0.8"});
  const double us = PerCall(5000, [&](int i) {
    *targets[0].values = {static_cast<std::uint32_t>(20 + i % 7), 30, 0, 0, 5, 0};
    *targets[1].values = {5, 5, 0, 0, 5, 0};
    form.RecordCycle({2024, 3, 5, 14, 7, i % 60}, targets);
    fixture.connector().Binding().Sync();
  });
  std::printf("one diagnostics cycle recorded and drawn:   %8.2f us of processor time each\n", us);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  for (int lines : {0, 1000, 5000}) MouseMoves(lines);
  for (int lines : {0, 1000, 5000}) NewLogLines(lines);
  DiagnosticsCycles();
  return 0;
}
