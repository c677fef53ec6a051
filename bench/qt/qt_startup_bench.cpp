// Starts the connector and a bare Qt window with the same pages and controls, off screen and on a
// private X server (Xvfb, no window manager), in interleaved rounds after a warm-up, and prints the
// time from start to first paint, on Xvfb also to the first map of its window as the X server
// reports it, the processor time spent by the first paint, the peak resident memory, the
// connector's ratios to the bare window, and the shared objects each has loaded by its first paint.
// Further connectors named on the command line (an earlier build, say) join the same rounds, so a
// before and an after meet the same load.
// The connector runs from a copy beside a loopback-only connector.json, with a fresh home folder, so
// it reads no real settings and sends nothing beyond this machine. The processor time varies far
// less than the time on the clock on a busy machine.
// Then the connector alone, off screen, started over a settings file at the size limit holding as
// many members as a start reads, and over one with as many short keys as fit (set aside), in
// interleaved rounds with starts that have no settings file.
//   build/release/bench/qt/qt_startup_bench [rounds [connector...]]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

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
  double first_map_ms = 0;  // on an X display: the first window the X server maps
  double first_paint_ms = 0;
  double cpu_ms = 0;  // the program ends at its first paint, so this is its processor time up to it
  double peak_kib = 0;
  bool ok = false;
};

// Where the programs draw: off screen, or an X display (":n"), watched through `watch` for the
// windows it maps: with no window manager the X server maps a new top-level window at once, and its
// MapNotify on the root window is the moment the window appears.
struct Screen {
  const char* name;
  std::string display;
  xcb_connection_t* watch = nullptr;
};

// A connection that sees every window the display maps. Held for all the starts, it also keeps the
// X server from resetting itself each time its last client leaves.
xcb_connection_t* WatchMaps(const std::string& display) {
  xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(x)) {
    xcb_disconnect(x);
    return nullptr;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  std::free(xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask)));
  return x;
}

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

  // Events left from an earlier start are not this one's.
  xcb_connection_t* const x = screen.watch;
  while (x) {
    xcb_generic_event_t* stale = xcb_poll_for_event(x);
    if (!stale) break;
    std::free(stale);
  }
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
  const auto since_start = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  std::string seen;
  char buffer[4096];
  bool open = true;
  while (open && seen.find("first-paint") == std::string::npos) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {x ? xcb_get_file_descriptor(x) : -1, POLLIN, 0}};
    if (::poll(fds, x ? 2 : 1, -1) < 0) break;
    while (x && run.first_map_ms == 0) {
      xcb_generic_event_t* event = xcb_poll_for_event(x);
      if (!event) break;
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) run.first_map_ms = since_start();
      std::free(event);
    }
    if (fds[0].revents) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        seen.append(buffer, static_cast<std::size_t>(n));
      } else {
        open = false;
      }
    }
  }
  run.first_paint_ms = since_start();
  ::close(out[0]);
  // A busy X server may tell of the map only after the program has told of its paint.
  while (x && run.first_map_ms == 0) {
    pollfd fd = {xcb_get_file_descriptor(x), POLLIN, 0};
    if (::poll(&fd, 1, 2000) <= 0) break;
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (!event && xcb_connection_has_error(x)) break;
    if (event && (event->response_type & 0x7f) == XCB_MAP_NOTIFY) run.first_map_ms = since_start();
    std::free(event);
  }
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

void Compare(const Screen& screen, const std::vector<fs::path>& connectors, const fs::path& scratch, int rounds) {
  std::vector<Program> programs{{"bare Qt window", BARE_WINDOW_PATH, {}, {}}};
  for (std::size_t i = 0; i < connectors.size(); ++i) {
    programs.push_back({i == 0 ? "connector" : "connector 2", connectors[i], {}, {}});
  }
  if (programs.size() > 2) programs[1].name = "connector 1";
  int homes = 0;
  const auto fresh_home = [&] {
    const fs::path home = scratch / ("home" + std::to_string(homes++));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    return home;
  };
  // The warm-up fills the caches for all; a start of each then lists its libraries.
  for (Program& p : programs) {
    Measure(p.path, fresh_home(), screen, nullptr);
    Measure(p.path, fresh_home(), screen, &p.libraries);
  }
  // Interleaved, the order turned every round, so a change in the machine's load meets all alike.
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      Program& p = programs[(k + static_cast<std::size_t>(r)) % programs.size()];
      p.runs.push_back(Measure(p.path, fresh_home(), screen, nullptr));
      if (!p.runs.back().ok) std::printf("%s %s: round %d did not paint\n", screen.name, p.name, r + 1);
    }
  }
  const bool mapped = screen.watch != nullptr;
  std::printf("%s, medians of %d interleaved rounds:\n", screen.name, rounds);
  for (const Program& p : programs) {
    std::printf("  %-15s", p.name);
    if (mapped) std::printf(" first map %6.1f ms,", Median(Column(p, &Run::first_map_ms)));
    std::printf(" first paint %6.1f ms (processor %6.1f ms)   peak memory %7.0f KiB\n",
                Median(Column(p, &Run::first_paint_ms)), Median(Column(p, &Run::cpu_ms)), Median(Column(p, &Run::peak_kib)));
  }
  std::vector<std::pair<const char*, double Run::*>> figures;
  if (mapped) figures.push_back({"first map", &Run::first_map_ms});
  figures.push_back({"first paint", &Run::first_paint_ms});
  figures.push_back({"processor", &Run::cpu_ms});
  figures.push_back({"peak memory", &Run::peak_kib});
  const Program& bare = programs[0];
  for (std::size_t i = 1; i < programs.size(); ++i) {
    std::printf("  ratio %s / bare Qt window (goal: at most 1.10 each):\n", programs[i].name);
    for (const auto& [what, field] : figures) PrintRatio(what, Column(programs[i], field), Column(bare, field));
  }
  PrintNames("shared objects at the first paint, bare Qt window", bare.libraries);
  for (std::size_t i = 1; i < programs.size(); ++i) {
    PrintNames((std::string("  beyond the bare window's, ") + programs[i].name).c_str(),
               Beyond(programs[i].libraries, bare.libraries));
  }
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
  // Other builds of the connector may be measured in place of this one, e.g. an earlier version, in
  // the same rounds.
  std::vector<fs::path> measured;
  for (int i = 2; i < argc; ++i) measured.emplace_back(argv[i]);
  if (measured.empty()) measured.emplace_back(CONNECTOR_PATH);
  const fs::path scratch = fs::temp_directory_path() / ("qt-startup-bench-" + std::to_string(::getpid()));
  // Each beside its own loopback-only connector.json, under the name the program has.
  std::vector<fs::path> connectors;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const fs::path folder = scratch / ("app" + std::to_string(i));
    fs::create_directories(folder);
    connectors.push_back(folder / "brannoway-connector");
    fs::copy_file(measured[i], connectors.back());
    fs::copy_file(LOCAL_CONFIG_PATH, folder / "connector.json");
  }

  Compare({"offscreen", ""}, connectors, scratch, rounds);
  CompareSettings(connectors[0], scratch, rounds);
  std::string display;
  if (const pid_t xvfb = StartXvfb(&display); xvfb > 0) {
    xcb_connection_t* watch = WatchMaps(display);
    if (!watch) std::printf("xvfb      the X server cannot be watched: no first map\n");
    Compare({"xvfb", display, watch}, connectors, scratch, rounds);
    if (watch) xcb_disconnect(watch);
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  } else {
    std::printf("xvfb      Xvfb could not be started; measured off screen only\n");
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
