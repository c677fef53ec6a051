// Start-up of the Windows program against a bare Win32 window with the same pages and controls, all
// started the same way in the same Wine state (one persistent wineserver: scripts/with-wine.sh), in
// interleaved rounds after a warm-up round: time from process start to its first window shown, the
// peak memory of the first two seconds, and the DLLs each has loaded when its window first shows.
// (Wine's processor times of another process are not usable: they exceed the time on the clock.)
// Further connectors named on the command line (an earlier build, say) run in the same rounds, so a
// before and an after meet the same moments of the machine. Prints figures; asserts nothing.
//   scripts/with-wine.sh wine build/mingw/bench/win32/win32_startup_bench.exe [rounds [connector.exe...]]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "startup_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDefaultRounds = 9;
// Peak memory counts what the first two seconds bring: the window, its first activation and the
// start-up timer's work (diagnostics and the update check, 1.5 s after the first show).
constexpr auto kMemoryWindow = std::chrono::seconds(2);
// Memory is read at the earliest once the window has shown and settled (drawn, first activation).
constexpr auto kSettle = std::chrono::milliseconds(500);

struct Sample {
  double window_ms = 0;
  double peak_mib = 0;
};

struct Program {
  std::string name;
  std::filesystem::path exe;
  std::vector<Sample> samples;
  std::set<std::string> dlls;        // lower-case names, loaded when the first window showed
  std::set<std::string> dlls_later;  // and once the two seconds have passed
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

std::set<std::string> LoadedDlls(HANDLE process) {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (!EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                            LIST_MODULES_ALL)) {
    return {};
  }
  modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
  std::set<std::string> names;
  for (HMODULE m : modules) {
    char name[MAX_PATH] = {};
    if (!GetModuleBaseNameA(process, m, name, MAX_PATH)) continue;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) continue;
    names.insert(lower);
  }
  return names;
}

// One start: the figures, and the DLLs loaded at the first window and after two seconds when
// `dlls` is given.
bool RunOnce(const std::filesystem::path& exe, Sample& out, Program* dlls) {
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
  out.window_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (dlls) dlls->dlls = LoadedDlls(pi.hProcess);
  std::this_thread::sleep_until(std::max(start + kMemoryWindow, Clock::now() + kSettle));
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters)) out.peak_mib = counters.PeakWorkingSetSize / 1048576.0;
  if (dlls) dlls->dlls_later = LoadedDlls(pi.hProcess);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (!window) out = {};  // no figures from a start that showed nothing
  return window != nullptr;
}

std::vector<double> Column(const Program& p, double Sample::*field) {
  std::vector<double> v;
  for (const Sample& s : p.samples) v.push_back(s.*field);
  return v;
}

// The machine's load (Linux, through Wine's drive Z:), as the figures of a loaded machine say little.
std::string LoadAverage() {
  std::ifstream file("Z:\\proc\\loadavg");
  std::string one, five, fifteen;
  if (!(file >> one >> five >> fifteen)) return "not known";
  return one + " " + five + " " + fifteen;
}

// The program in a folder of its own with a loopback-only configuration.
std::filesystem::path Installed(const std::filesystem::path& exe, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path installed = folder / "brannoway-connector.exe";
  std::filesystem::copy_file(exe, installed, std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "connector.json") << R"({"entry_points": ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"],
 "excluded_entry_point": "127.0.0.2", "reference_host": "127.0.0.8", "update_server": "http://127.0.0.1:1"})";
  return installed;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path root = std::filesystem::path(temp) / ("brannoway-bench-" + std::to_string(GetCurrentProcessId()));

  std::vector<Program> programs{{"bare Win32 window", BARE_WINDOW_EXE, {}, {}},
                                {"brannoway-connector.exe", Installed(CONNECTOR_EXE, root / "0"), {}, {}}};
  for (int i = 2; i < argc; ++i) {
    programs.push_back({argv[i], Installed(argv[i], root / std::to_string(i)), {}, {}});
  }
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  // The warm-up pays for reading the files from disk; it also lists the DLLs.
  for (Program& p : programs) {
    Sample ignored;
    if (!RunOnce(p.exe, ignored, &p)) std::printf("%s: no window in the warm-up\n", p.name.c_str());
  }
  // Interleaved, each round starting one further along, so a change in the machine's load meets all alike.
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      Program& p = programs[(i + r) % programs.size()];
      Sample s;
      if (!RunOnce(p.exe, s, nullptr)) std::printf("%s: no window in round %d\n", p.name.c_str(), r + 1);
      p.samples.push_back(s);
    }
  }

  const Program& bare = programs[0];
  std::printf("under Wine, medians of %d interleaved rounds (load average at the end: %s):\n", rounds, LoadAverage().c_str());
  for (const Program& p : programs) {
    std::printf("  %-24s first window %7.1f ms   peak memory of 2 s %5.1f MiB   executable %.2f MiB\n", p.name.c_str(),
                Median(Column(p, &Sample::window_ms)), Median(Column(p, &Sample::peak_mib)),
                std::filesystem::file_size(p.exe) / 1048576.0);
  }
  for (std::size_t i = 1; i < programs.size(); ++i) {
    const Program& mine = programs[i];
    std::printf("  ratio %s / bare Win32 window (goal: at most 1.10 each):\n", mine.name.c_str());
    for (const auto& [what, field] : {std::pair{"first window", &Sample::window_ms}, std::pair{"peak memory", &Sample::peak_mib}}) {
      PrintRatio(what, Column(mine, field), Column(bare, field));
    }
  }
  for (const Program& p : programs) {
    PrintNames(("DLLs at the first window, " + p.name).c_str(), p.dlls);
    if (&p != &bare) PrintNames("  of them beyond the bare window's", Beyond(p.dlls, bare.dlls));
    PrintNames("  loaded after the first window, by the end of two seconds", Beyond(p.dlls_later, p.dlls));
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
