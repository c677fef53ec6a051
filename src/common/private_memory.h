#pragma once

// The process holds the password in the clear while it runs. Called first thing in main: no core
// file is written when it crashes (RLIMIT_CORE 0), and the process is not dumpable, so neither a
// core-dump handler nor another process of the same user (ptrace, /proc/<pid>/mem) can read its
// memory. Linux only; returns whether both took effect.
bool KeepMemoryPrivate();
