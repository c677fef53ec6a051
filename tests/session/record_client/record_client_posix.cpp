// Stand-in RDP client: writes its arguments, standard input, open descriptors and environment to
// the file named by CONNECTOR_RECORD_FILE, one section each, then "<done>", so a test can see exactly what a real
// client would get, and its session and signal state. CONNECTOR_RECORD_WAIT_MS makes it wait that
// long before it reads its input; CONNECTOR_RECORD_STDOUT and CONNECTOR_RECORD_STDERR are written to
// its standard output and error, and CONNECTOR_RECORD_EXIT is its exit status.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Every descriptor it was started with, before it opens any of its own.
std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> out;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return out;
  const std::string own = std::to_string(dirfd(dir));
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name != own) out.push_back(name);
  }
  closedir(dir);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> fds = OpenDescriptors();
  const char* out_path = std::getenv("CONNECTOR_RECORD_FILE");
  if (!out_path) return 2;
  if (const char* wait = std::getenv("CONNECTOR_RECORD_WAIT_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(wait)));
  }
  std::ofstream out(out_path, std::ios::binary);
  for (int i = 0; i < argc; ++i) out << "arg:" << argv[i] << '\n';
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  out << "stdin:" << input << "<end>\n";
  for (const std::string& fd : fds) out << "fd:" << fd << '\n';
  out << "session:" << (::getsid(0) == ::getpid() ? "own" : "inherited") << '\n';
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) out << line << '\n';
  }
  for (char** e = environ; *e; ++e) out << "env:" << *e << '\n';
  out << "<done>\n";
  out.close();
  if (const char* text = std::getenv("CONNECTOR_RECORD_STDOUT")) std::cout << text << std::flush;
  if (const char* text = std::getenv("CONNECTOR_RECORD_STDERR")) std::cerr << text << std::flush;
  const char* code = std::getenv("CONNECTOR_RECORD_EXIT");
  return code ? std::atoi(code) : 0;
}
