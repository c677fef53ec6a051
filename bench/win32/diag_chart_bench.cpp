// The diagnostics chart on Windows (under Wine here): the processor time of one cycle's update (the
// history takes the cycle, the chart works its picture out and paints itself on the screen), over
// a full ring. Wine counts processor time in coarse steps, so the time of many updates is divided by
// their number; the clock time per update is printed beside it. Prints figures; asserts nothing.
//   scripts/with-wine.sh wine build/mingw/bench/win32/diag_chart_bench.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/form/sample_diag_history.h"
#include "app/win32/diag_chart_view.h"
#include "app/win32/dpi.h"
#include "lang/lang_strings.h"

namespace {

double CpuMicroseconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto us = [](FILETIME f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 10.0; };
  return us(kernel) + us(user);
}

}  // namespace

int main() {
  GetLangStrings("en");
  RegisterDiagChartClass();
  HWND chart = CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW, kDiagChartClass, L"", WS_POPUP, 0, 0, 1, 1,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!chart) {
    std::fprintf(stderr, "no window (error %lu): run under scripts/with-wine.sh\n", GetLastError());
    return 1;
  }
  const UINT dpi = DpiOfWindow(chart);
  LOGFONTW lf = MessageFont(dpi);
  lf.lfHeight = -Scale(11, dpi);
  HFONT font = CreateFontIndirectW(&lf);
  SendMessageW(chart, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowPos(chart, nullptr, 0, 0, Scale(445, dpi), Scale(225, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(chart, SW_SHOWNOACTIVATE);
  DiagHistory history;
  RecordSampleCycles([&](const LocalDateTime& t, const ServerList& s) { history.Record(t, s); });
  SetDiagChartHistory(chart, &history);
  UpdateWindow(chart);

  constexpr int kRounds = 2000;
  std::vector<double> clock_us;
  const double cpu_start = CpuMicroseconds();
  for (int i = 0; i < kRounds; ++i) {
    const auto k = static_cast<std::uint32_t>(DiagHistory::kCycles + i);
    const auto t0 = std::chrono::steady_clock::now();
    history.Record(SampleCycleTime(k), SampleCycleTargets(k % DiagHistory::kCycles));
    RefreshDiagChart(chart);
    RedrawWindow(chart, nullptr, nullptr, RDW_UPDATENOW);  // the WM_PAINT the system would send
    GdiFlush();
    clock_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  const double cpu_per_round = (CpuMicroseconds() - cpu_start) / kRounds;
  std::sort(clock_us.begin(), clock_us.end());
  RECT client{};
  GetClientRect(chart, &client);
  std::printf("one cycle's redraw, %u dpi (%ldx%ld px), %d rounds: %.0f us of processor time each; clock median "
              "%.0f us, 95th percentile %.0f us\n",
              dpi, client.right, client.bottom, kRounds, cpu_per_round, clock_us[clock_us.size() / 2],
              clock_us[clock_us.size() * 95 / 100]);
  // The drawing alone, into a memory bitmap, without the trip to the screen.
  HDC screen = GetDC(chart);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const DiagChartModel* model = DiagChartModelOf(chart);
  const double paint_start = CpuMicroseconds();
  for (int i = 0; i < kRounds; ++i) PaintDiagChart(memory, client, *model, font);
  GdiFlush();
  std::printf("  of which drawing into a memory bitmap: %.0f us of processor time each\n",
              (CpuMicroseconds() - paint_start) / kRounds);
  const double model_start = CpuMicroseconds();
  for (int i = 0; i < kRounds; ++i) RefreshDiagChart(chart);
  std::printf("  of which working the picture out: %.0f us of processor time each\n",
              (CpuMicroseconds() - model_start) / kRounds);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(chart, screen);

  // Yardstick: the same repaint of a window of the same size that only fills itself, which is what
  // the system's repaint and the trip to the screen cost without any chart.
  HWND plain = CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | SS_WHITERECT, 0, 0,
                               Scale(445, dpi), Scale(225, dpi), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(plain, SW_SHOWNOACTIVATE);
  UpdateWindow(plain);
  const double plain_start = CpuMicroseconds();
  for (int i = 0; i < kRounds; ++i) {
    InvalidateRect(plain, nullptr, TRUE);
    RedrawWindow(plain, nullptr, nullptr, RDW_UPDATENOW);
    GdiFlush();
  }
  std::printf("yardstick: repainting a plain window of the same size: %.0f us of processor time each\n",
              (CpuMicroseconds() - plain_start) / kRounds);
  DestroyWindow(plain);
  std::printf("history: %zu bytes in place (%zu cycles of %zu targets), the same however long it runs\n",
              sizeof(DiagHistory), DiagHistory::kCycles, DiagHistory::kTargets);
  DestroyWindow(chart);
  DeleteObject(font);
  return 0;
}
