// Starts the connector and a bare Qt window with the same pages and controls several times each, off
// screen and on a private X server (Xvfb, no window manager), and prints the time from start to first
// paint and the peak resident memory, and the connector's ratio to the bare window for both. The
// connector runs from a copy beside a loopback-only connector.json, with a fresh home folder, so it
// reads no real settings and sends nothing beyond this machine. The processor time up to the first
// paint is printed too: on a busy machine it varies far less than the time on the clock.
// Then the connector alone, started over a settings file at the size limit holding as many members
// as a start reads, and over one with as many short keys as fit (set aside), each against a start
// with no settings file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double first_paint_ms = 0;
  double cpu_ms = 0;  // the program ends at its first paint, so this is its processor time up to it
  long peak_kib = 0;
  bool ok = false;
};

// Where the programs draw: off screen, or an X display (":n").
struct Screen {
  const char* name;
  std::string display;
};

Run Measure(const fs::path& program, const fs::path& home, const Screen& screen) {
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
  char buffer[256];
  ssize_t n;
  while (seen.find("first-paint") == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  run.first_paint_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.peak_kib = usage.ru_maxrss;
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  run.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.ok = seen.find("first-paint") != std::string::npos;
  return run;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Summary {
  double ms;
  double cpu_ms;
  long kib;
};

// `settings`, when not empty, is the settings file each run starts with.
Summary Series(const char* name, const fs::path& program, const fs::path& scratch, int runs, const Screen& screen,
               const std::string& settings = {}) {
  std::vector<double> times, cpu;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    const fs::path home = scratch / (std::string(name) + std::to_string(i));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    if (!settings.empty()) {
      const fs::path folder = home / "config" / "Brannoway Remote Connector";
      fs::create_directories(folder);
      std::ofstream(folder / "settings.json", std::ios::binary) << settings;
    }
    const Run r = Measure(program, home, screen);
    if (!r.ok) {
      std::printf("%s: run %d did not paint\n", name, i);
      continue;
    }
    times.push_back(r.first_paint_ms);
    cpu.push_back(r.cpu_ms);
    peaks.push_back(r.peak_kib);
  }
  if (times.empty()) return {0, 0, 0};
  const Summary s{Median(times), Median(cpu), Median(peaks)};
  std::printf("%-9s %-10s start to first paint %7.1f ms (processor %6.1f ms)   peak memory %7ld KiB   (median of %zu)\n",
              screen.name, name, s.ms, s.cpu_ms, s.kib, times.size());
  return s;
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

void Compare(const Screen& screen, const fs::path& connector, const fs::path& scratch, int runs) {
  Series("bare-qt", BARE_WINDOW_PATH, scratch, 1, screen);  // warms the caches for both
  Series("connector", connector, scratch, 1, screen);
  const Summary bare = Series("bare-qt", BARE_WINDOW_PATH, scratch, runs, screen);
  const Summary mine = Series("connector", connector, scratch, runs, screen);
  if (bare.ms > 0 && bare.cpu_ms > 0 && bare.kib > 0 && mine.ms > 0) {
    std::printf("%-9s ratio connector / bare Qt window: first paint %.2f (processor %.2f), peak memory %.2f\n",
                screen.name, mine.ms / bare.ms, mine.cpu_ms / bare.cpu_ms,
                static_cast<double>(mine.kib) / static_cast<double>(bare.kib));
  }
}

// The connector over large settings files against no settings file, off screen.
void CompareSettings(const fs::path& connector, const fs::path& scratch, int runs) {
  const Screen screen{"offscreen", ""};
  Series("no-file", connector, scratch, 1, screen);
  const Summary none = Series("no-file", connector, scratch, runs, screen);
  const Summary limit = Series("1024-big", connector, scratch, runs, screen, SettingsAtTheLimit());
  const Summary most = Series("95k-keys", connector, scratch, runs, screen, SettingsWithMostKeys());
  if (none.ms > 0 && none.cpu_ms > 0) {
    std::printf("settings  ratio to no file: 1 MiB with 1024 members %.2f (processor %.2f), 1 MiB of short keys %.2f "
                "(processor %.2f)\n",
                limit.ms / none.ms, limit.cpu_ms / none.cpu_ms, most.ms / none.ms, most.cpu_ms / none.cpu_ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // Another build of the connector may be measured in place of this one, e.g. an earlier version.
  const fs::path measured = argc > 2 ? fs::path(argv[2]) : fs::path(CONNECTOR_PATH);
  const fs::path scratch = fs::temp_directory_path() / ("qt-startup-bench-" + std::to_string(::getpid()));
  fs::create_directories(scratch / "app");
  const fs::path connector = scratch / "app" / "brannoway-connector";
  fs::copy_file(measured, connector);
  fs::copy_file(LOCAL_CONFIG_PATH, scratch / "app" / "connector.json");

  Compare({"offscreen", ""}, connector, scratch, runs);
  CompareSettings(connector, scratch, runs);
  std::string display;
  if (const pid_t xvfb = StartXvfb(&display); xvfb > 0) {
    Compare({"xvfb", display}, connector, scratch, runs);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  } else {
    std::printf("xvfb      Xvfb could not be started; measured off screen only\n");
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
