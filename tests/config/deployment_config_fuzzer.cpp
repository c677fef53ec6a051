// Any connector.json text: a configuration, or an error that names the file; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/deployment_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const DeploymentConfigResult result = ParseDeploymentConfig(text, "connector.json");
  if (!result.error.empty() && result.error.rfind("connector.json", 0) != 0) std::abort();
  return 0;
}
