// A stand-in for a library with an allocation of its own, for the test of the display processes'
// leak checking. LEAKY_MODULE_HOLDS=1: it keeps the block in a global, as a driver keeps its state;
// otherwise it drops the only pointer, as a real leak does.
#include <stdlib.h>
#include <string.h>

static void* held;

__attribute__((noinline)) static void Allocate(int hold) {
  void* block = malloc(128);
  memset(block, 1, 128);
  if (hold) held = block;
}

// Overwrites the stack where the dropped pointer may still lie, so only a real reference counts.
__attribute__((noinline)) static void ClearStack(void) {
  volatile char scratch[16384];
  for (unsigned i = 0; i < sizeof scratch; ++i) scratch[i] = 0;
}

__attribute__((constructor)) static void Load(void) {
  const char* hold = getenv("LEAKY_MODULE_HOLDS");
  Allocate(hold && strcmp(hold, "1") == 0);
  ClearStack();
}
