#pragma once

#include <functional>
#include <string>

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The wall clock in local time; injectable so log lines can be checked.
using LocalClock = std::function<LocalDateTime()>;
LocalDateTime LocalNow();

// "yyyy-mm-dd hh:nn:ss", the hour on the 24-hour clock.
std::string FormatTimestamp(const LocalDateTime& t);
