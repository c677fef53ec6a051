#pragma once

// Looks up a function of a library loaded with dlopen, typed as the library's own declaration.

#include <dlfcn.h>

template <typename F>
bool ResolveSymbol(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(::dlsym(library, name));
  return into != nullptr;
}
