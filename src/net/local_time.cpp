/*
 * Formats a local date and time as a fixed-width text timestamp.
 */
#include "net/local_time.h"

#include <cstdio>

std::string FormatTimestamp(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}
