#pragma once

#include <string>
#include <vector>

// The code pages a remembered password can be tried against here, by their iconv names: on Linux
// any the deployment may configure, on Windows only the system's own (the configured one is ignored).
std::vector<std::string> CodePagesToTry();
