// Starts the connector and a bare Qt window several times each, off screen, and prints the time
// from start to first paint and the peak resident memory, and the connector's ratio to the bare
// window for both. The connector runs from a copy beside a loopback-only connector.json, with a
// fresh home folder, so it reads no real settings and sends nothing beyond this machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double first_paint_ms = 0;
  long peak_kib = 0;
  bool ok = false;
};

Run Measure(const fs::path& program, const fs::path& home) {
  std::vector<std::string> env_text = {
      "CONNECTOR_BENCH_FIRST_PAINT=1", "QT_QPA_PLATFORM=offscreen", "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_RUNTIME_DIR=" + (home / "run").string(), "PATH=/usr/bin:/bin"};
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
  long kib;
};

Summary Series(const char* name, const fs::path& program, const fs::path& scratch, int runs) {
  std::vector<double> times;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    const fs::path home = scratch / (std::string(name) + std::to_string(i));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    const Run r = Measure(program, home);
    if (!r.ok) {
      std::printf("%s: run %d did not paint\n", name, i);
      continue;
    }
    times.push_back(r.first_paint_ms);
    peaks.push_back(r.peak_kib);
  }
  if (times.empty()) return {0, 0};
  const Summary s{Median(times), Median(peaks)};
  std::printf("%-10s start to first paint %8.1f ms   peak memory %8ld KiB   (median of %zu)\n", name, s.ms, s.kib,
              times.size());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path scratch = fs::temp_directory_path() / ("qt-startup-bench-" + std::to_string(::getpid()));
  fs::create_directories(scratch / "app");
  const fs::path connector = scratch / "app" / "brannoway-connector";
  fs::copy_file(CONNECTOR_PATH, connector);
  fs::copy_file(LOCAL_CONFIG_PATH, scratch / "app" / "connector.json");

  Series("bare-qt", BARE_WINDOW_PATH, scratch, 1);  // warms the caches for both
  const Summary bare = Series("bare-qt", BARE_WINDOW_PATH, scratch, runs);
  const Summary mine = Series("connector", connector, scratch, runs);
  if (bare.ms > 0 && bare.kib > 0 && mine.ms > 0) {
    std::printf("ratio connector / bare Qt window: first paint %.2f, peak memory %.2f\n", mine.ms / bare.ms,
                static_cast<double>(mine.kib) / static_cast<double>(bare.kib));
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return mine.ms > 0 ? 0 : 1;
}
