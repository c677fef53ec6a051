// The diagnostics chart on Linux: the processor time of one cycle's update (the history takes the
// cycle, the chart works its picture out and paints it, as on screen), over a full ring, at 96 and
// at 192 dpi; and the memory of the history, which must not grow however long diagnostics run.
// Off screen; prints figures and asserts nothing.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QImage>

#include "app/form/sample_diag_history.h"
#include "app/qt/diag_chart_widget.h"
#include "lang/lang_strings.h"

namespace {

double CpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void RedrawFigures(double scale, int rounds) {
  DiagHistory history;
  RecordSampleCycles([&](const LocalDateTime& t, const ServerList& s) { history.Record(t, s); });
  DiagChartWidget chart;
  QFont font = chart.font();
  font.setPixelSize(static_cast<int>(11 * scale));
  chart.setFont(font);
  chart.resize(static_cast<int>(445 * scale), static_cast<int>(225 * scale));
  chart.show();  // off screen; a chart works its picture out only while it shows
  chart.SetHistory(&history);
  QImage canvas(chart.size(), QImage::Format_RGB32);
  std::vector<double> model_us, paint_us, total_us;
  for (int i = 0; i < rounds; ++i) {
    const auto k = static_cast<std::uint32_t>(DiagHistory::kCycles + i);
    const double t0 = CpuMicroseconds();
    history.Record(SampleCycleTime(k), SampleCycleTargets(k % DiagHistory::kCycles));
    chart.Refresh();
    const double t1 = CpuMicroseconds();
    chart.render(&canvas);
    const double t2 = CpuMicroseconds();
    model_us.push_back(t1 - t0);
    paint_us.push_back(t2 - t1);
    total_us.push_back(t2 - t0);
  }
  std::printf("one cycle's redraw, %3.0f dpi (%dx%d px), %d rounds: median %.0f us (picture %.0f + paint %.0f), "
              "95th percentile %.0f us\n",
              96 * scale, chart.width(), chart.height(), rounds, Percentile(total_us, 0.5), Percentile(model_us, 0.5),
              Percentile(paint_us, 0.5), Percentile(total_us, 0.95));
}

void MemoryFigures() {
  DiagHistory history;
  const auto in_use = [] { return static_cast<long long>(mallinfo2().uordblks); };
  const long long before = in_use();
  const ServerList targets = SampleCycleTargets(3);
  for (std::uint32_t k = 0; k < 1'000'000; ++k) history.Record(SampleCycleTime(k), targets);
  const long long after_million = in_use();
  for (std::uint32_t k = 0; k < 1'000'000; ++k) history.Record(SampleCycleTime(k), targets);
  const long long after_two = in_use();
  std::printf("history: %zu bytes in place (%zu cycles of %zu targets); heap growth after 1,000,000 cycles "
              "(about 58 days): %lld bytes, after 2,000,000: %lld bytes\n",
              sizeof(DiagHistory), DiagHistory::kCycles, DiagHistory::kTargets, after_million - before,
              after_two - before);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  GetLangStrings("en");
  RedrawFigures(1.0, 2000);
  RedrawFigures(2.0, 2000);
  MemoryFigures();
  return 0;
}
