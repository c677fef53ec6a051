// Preloaded into the tests' processes that draw on a real display server: a library unloaded at
// exit stays mapped, so what it still holds is still reachable and LeakSanitizer does not take it for
// a leak. A graphics driver loaded through EGL and unloaded at exit (Mesa's swrast_dri.so) otherwise
// turns its own allocations into leaks of an unknown module that no suppression can name. Our own
// code is never unloaded, so its leaks are found as before.
#include <dlfcn.h>

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
