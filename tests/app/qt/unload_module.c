// Preloaded by the test of the display processes' leak checking: loads LEAKY_MODULE and unloads it
// again at once, as EGL loads and unloads a graphics driver.
#include <dlfcn.h>
#include <stdlib.h>

__attribute__((constructor)) static void LoadAndUnload(void) {
  const char* path = getenv("LEAKY_MODULE");
  if (!path) return;
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module) dlclose(module);
}
