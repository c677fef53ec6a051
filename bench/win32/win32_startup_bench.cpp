// Start-up of the Windows program against an empty Win32 window from the same tree, each started
// the same way in the same Wine state: time from process start to its first window shown, the
// peak memory once it is shown, and the size of the executable. Prints figures; asserts nothing.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

struct Sample {
  double map_ms = 0;
  double peak_mib = 0;
};

HWND ShownWindowOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } s{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w) || GetWindow(w, GW_OWNER) != nullptr) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool RunOnce(const std::filesystem::path& exe, Sample& out) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  const auto start = Clock::now();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, exe.parent_path().c_str(), &si,
                      &pi)) {
    return false;
  }
  HWND window = nullptr;
  while (!(window = ShownWindowOf(pi.dwProcessId))) {
    if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0 || Clock::now() - start > std::chrono::seconds(60)) break;
  }
  out.map_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // Memory once the window has settled: drawn, and the first activation run.
  Sleep(500);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters)) out.peak_mib = counters.PeakWorkingSetSize / 1048576.0;
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return window != nullptr;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
  double map_ms, peak_mib, size_mib;
};

Figures Measure(const std::filesystem::path& exe) {
  std::vector<double> maps, peaks;
  Sample warm;
  RunOnce(exe, warm);  // the first start after a build pays for loading the file from disk
  for (int i = 0; i < kRuns; ++i) {
    Sample s;
    if (!RunOnce(exe, s)) std::printf("  %s: no window\n", exe.filename().string().c_str());
    maps.push_back(s.map_ms);
    peaks.push_back(s.peak_mib);
  }
  return {Median(maps), Median(peaks), std::filesystem::file_size(exe) / 1048576.0};
}

}  // namespace

int main() {
  // The program in a folder of its own with a loopback-only configuration.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder = std::filesystem::path(temp) / ("brannoway-bench-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path connector = folder / "brannoway-connector.exe";
  std::filesystem::copy_file(CONNECTOR_EXE, connector, std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "connector.json") << R"({"entry_points": ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"],
 "excluded_entry_point": "127.0.0.2", "reference_host": "127.0.0.8", "update_server": "http://127.0.0.1:1"})";

  const Figures empty = Measure(EMPTY_WINDOW_EXE);
  const Figures program = Measure(connector);
  std::printf("median of %d starts      first window shown   peak memory   executable\n", kRuns);
  std::printf("empty Win32 window       %10.1f ms        %7.1f MiB    %6.2f MiB\n", empty.map_ms, empty.peak_mib, empty.size_mib);
  std::printf("brannoway-connector.exe  %10.1f ms        %7.1f MiB    %6.2f MiB\n", program.map_ms, program.peak_mib,
              program.size_mib);
  std::printf("ratio                    %10.2f x          %7.2f x      goal: first window and memory <= 1.3 x, "
              "executable <= 3 MiB\n",
              program.map_ms / empty.map_ms, empty.peak_mib > 0 ? program.peak_mib / empty.peak_mib : 0.0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
