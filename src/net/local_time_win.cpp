/*
 * Reads the local wall-clock time from Windows into a LocalDateTime.
 */
#include <windows.h>

#include "net/local_time.h"

LocalDateTime LocalNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}
