// Starts the connector and a bare Qt window with the same pages and controls, off screen and on a
// private X server (Xvfb, no window manager), in interleaved rounds after a warm-up, and prints the
// time from start to first paint, the processor time spent by then, the peak resident memory, the
// connector's ratios to the bare window, and the shared objects each has loaded by its first paint.
// The connector runs from a copy beside a loopback-only connector.json, with a fresh home folder, so
// it reads no real settings and sends nothing beyond this machine. The processor time varies far
// less than the time on the clock on a busy machine.
// Then the connector alone, off screen, started over a settings file at the size limit holding as
// many members as a start reads, and over one with as many short keys as fit (set aside), in
// interleaved rounds with starts that have no settings file.
//   build/release/bench/qt/qt_startup_bench [rounds [connector]]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "settings_files.h"
#include "startup_figures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double first_paint_ms = 0;
  double cpu_ms = 0;  // the program ends at its first paint, so this is its processor time up to it
  double peak_kib = 0;
  bool ok = false;
};

// Where the programs draw: off screen, or an X display (":n").
struct Screen {
  const char* name;
  std::string display;
};

struct Program {
  const char* name;
  fs::path path;
  std::vector<Run> runs;
  std::set<std::string> libraries;  // file names of the shared objects loaded by the first paint
};

// The file names of the objects the dynamic loader maps (LD_DEBUG=files: "file=<path> [0];
// generating link map"); attempts at names that do not exist report no link map.
std::set<std::string> LoadedLibraries(const std::string& debug_output) {
  std::set<std::string> names;
  std::size_t line_start = 0;
  while (line_start < debug_output.size()) {
    std::size_t line_end = debug_output.find('\n', line_start);
    if (line_end == std::string::npos) line_end = debug_output.size();
    const std::string line = debug_output.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    const std::size_t at = line.find("file=");
    if (at == std::string::npos || line.find("generating link map") == std::string::npos) continue;
    const std::size_t end = line.find(' ', at);
    names.insert(fs::path(line.substr(at + 5, end - at - 5)).filename().string());
  }
  return names;
}

// One start to the first paint. With `libraries`, the dynamic loader reports what it loads (on
// standard error), and nothing else is measured.
Run Measure(const fs::path& program, const fs::path& home, const Screen& screen, std::set<std::string>* libraries) {
  std::vector<std::string> env_text = {
      "CONNECTOR_BENCH_FIRST_PAINT=1", "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_RUNTIME_DIR=" + (home / "run").string(), "PATH=/usr/bin:/bin"};
  if (screen.display.empty()) {
    env_text.push_back("QT_QPA_PLATFORM=offscreen");
  } else {
    env_text.push_back("QT_QPA_PLATFORM=xcb");
    env_text.push_back("DISPLAY=" + screen.display);
  }
  if (libraries) env_text.push_back("LD_DEBUG=files");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (libraries) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Run run;
  if (rc != 0) {
    ::close(out[0]);
    return run;
  }
  std::string seen;
  char buffer[4096];
  ssize_t n;
  while (seen.find("first-paint") == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  run.first_paint_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.peak_kib = static_cast<double>(usage.ru_maxrss);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  run.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.ok = seen.find("first-paint") != std::string::npos;
  if (libraries) *libraries = LoadedLibraries(seen);
  return run;
}

std::vector<double> Column(const Program& p, double Run::*field) {
  std::vector<double> v;
  for (const Run& r : p.runs) v.push_back(r.ok ? r.*field : 0.0);
  return v;
}

// A private X server without a window manager; its -displayfd tells which display it took.
pid_t StartXvfb(std::string* display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // a dup keeps it open across exec
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1024x768x24"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') display->push_back(c);
  ::close(fds[0]);
  if (display->empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  *display = ":" + *display;
  return pid;
}

void Compare(const Screen& screen, const fs::path& connector, const fs::path& scratch, int rounds) {
  Program bare{"bare Qt window", BARE_WINDOW_PATH, {}, {}};
  Program mine{"connector", connector, {}, {}};
  int homes = 0;
  const auto fresh_home = [&] {
    const fs::path home = scratch / ("home" + std::to_string(homes++));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    return home;
  };
  // The warm-up fills the caches for both; a start of each then lists its libraries.
  for (Program* p : {&bare, &mine}) {
    Measure(p->path, fresh_home(), screen, nullptr);
    Measure(p->path, fresh_home(), screen, &p->libraries);
  }
  // Interleaved, the order swapped every round, so a change in the machine's load meets both alike.
  for (int r = 0; r < rounds; ++r) {
    for (Program* p : r % 2 == 0 ? std::vector<Program*>{&bare, &mine} : std::vector<Program*>{&mine, &bare}) {
      p->runs.push_back(Measure(p->path, fresh_home(), screen, nullptr));
      if (!p->runs.back().ok) std::printf("%s %s: round %d did not paint\n", screen.name, p->name, r + 1);
    }
  }
  std::printf("%s, medians of %d interleaved rounds:\n", screen.name, rounds);
  for (const Program* p : {&bare, &mine}) {
    std::printf("  %-15s start to first paint %7.1f ms (processor %6.1f ms)   peak memory %7.0f KiB\n", p->name,
                Median(Column(*p, &Run::first_paint_ms)), Median(Column(*p, &Run::cpu_ms)),
                Median(Column(*p, &Run::peak_kib)));
  }
  std::printf("  ratio connector / bare Qt window (goal: at most 1.10 each):\n");
  for (const auto& [what, field] : {std::pair{"first paint", &Run::first_paint_ms}, std::pair{"processor", &Run::cpu_ms},
                                    std::pair{"peak memory", &Run::peak_kib}}) {
    PrintRatio(what, Column(mine, field), Column(bare, field));
  }
  PrintNames("shared objects at the first paint, bare Qt window", bare.libraries);
  PrintNames("shared objects at the first paint, connector", mine.libraries);
  PrintNames("  of them beyond the bare window's", Beyond(mine.libraries, bare.libraries));
}

// The connector over large settings files against no settings file, off screen.
void CompareSettings(const fs::path& connector, const fs::path& scratch, int rounds) {
  const Screen screen{"offscreen", ""};
  const struct {
    const char* name;
    std::string settings;
  } files[] = {{"no settings file", ""},
               {"1 MiB, 1024 members", SettingsAtTheLimit()},
               {"1 MiB of short keys", SettingsWithMostKeys()}};
  std::vector<double> ms[3], cpu[3];
  int homes = 0;
  const auto start_over = [&](const std::string& settings) {
    const fs::path home = scratch / ("settings-home" + std::to_string(homes++));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    if (!settings.empty()) {
      const fs::path folder = home / "config" / "Brannoway Remote Connector";
      fs::create_directories(folder);
      std::ofstream(folder / "settings.json", std::ios::binary) << settings;
    }
    return Measure(connector, home, screen, nullptr);
  };
  start_over("");  // warm-up
  for (int r = 0; r < rounds; ++r) {
    for (int f = 0; f < 3; ++f) {
      const Run run = start_over(files[f].settings);
      ms[f].push_back(run.ok ? run.first_paint_ms : 0.0);
      cpu[f].push_back(run.ok ? run.cpu_ms : 0.0);
    }
  }
  std::printf("settings files, offscreen, medians of %d interleaved rounds:\n", rounds);
  for (int f = 0; f < 3; ++f) {
    std::printf("  %-22s start to first paint %7.1f ms (processor %6.1f ms)\n", files[f].name, Median(ms[f]),
                Median(cpu[f]));
  }
  std::printf("  ratio to no settings file:\n");
  for (int f = 1; f < 3; ++f) {
    std::printf("  %s\n", files[f].name);
    PrintRatio("first paint", ms[f], ms[0]);
    PrintRatio("processor", cpu[f], cpu[0]);
  }
}
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // Another build of the connector may be measured in place of this one, e.g. an earlier version.
  const fs::path measured = argc > 2 ? fs::path(argv[2]) : fs::path(CONNECTOR_PATH);
  const fs::path scratch = fs::temp_directory_path() / ("qt-startup-bench-" + std::to_string(::getpid()));
  fs::create_directories(scratch / "app");
  const fs::path connector = scratch / "app" / "brannoway-connector";
  fs::copy_file(measured, connector);
  fs::copy_file(LOCAL_CONFIG_PATH, scratch / "app" / "connector.json");

  Compare({"offscreen", ""}, connector, scratch, rounds);
  CompareSettings(connector, scratch, rounds);
  std::string display;
  if (const pid_t xvfb = StartXvfb(&display); xvfb > 0) {
    Compare({"xvfb", display}, connector, scratch, rounds);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  } else {
    std::printf("xvfb      Xvfb could not be started; measured off screen only\n");
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
