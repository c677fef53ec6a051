#pragma once

// The environment of a process of ours that draws on a real display server (Xvfb, Weston): leak
// checking stays on, while the drivers and plugins the display loads cannot fail it (see
// keep_modules_loaded.c and lsan.supp). Tests run in such a process get the same from CMake.

#include <QProcessEnvironment>

inline void ForDisplayProcess(QProcessEnvironment& env) {
  const QString preload = env.value("LD_PRELOAD");
  env.insert("LD_PRELOAD", QStringLiteral(KEEP_MODULES_LOADED_PATH) + (preload.isEmpty() ? "" : ":" + preload));
  // The preloaded library comes ahead of the sanitizer's runtime, which it does not use.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  env.insert("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS);
}
