// Stand-in RDP client: writes its arguments, standard input and environment to the file named by
// CONNECTOR_RECORD_FILE, one section each, so a test can see exactly what a real client would get.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  const char* out_path = std::getenv("CONNECTOR_RECORD_FILE");
  if (!out_path) return 2;
  std::ofstream out(out_path, std::ios::binary);
  for (int i = 0; i < argc; ++i) out << "arg:" << argv[i] << '\n';
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  out << "stdin:" << input << "<end>\n";
  for (char** e = environ; *e; ++e) out << "env:" << *e << '\n';
  return 0;
}
