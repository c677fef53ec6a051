/*
 * Maps each echo status to the words used in a route trace's error line. Other, and any value
 * outside the enum, falls through to the generic text.
 */
#include "net/icmp_echo.h"

const char* EchoStatusText(EchoStatus status) {
  switch (status) {
    case EchoStatus::NoError: return "Reply";
    case EchoStatus::TTLExceed: return "TTL exceeded";
    case EchoStatus::UnreachRoute: return "Destination network unreachable";
    case EchoStatus::UnreachAdmin: return "Destination administratively prohibited";
    case EchoStatus::UnreachAddr: return "Destination host unreachable";
    case EchoStatus::UnreachPort: return "Destination port unreachable";
    case EchoStatus::UnreachOther: return "Destination unreachable";
    case EchoStatus::Other: break;
  }
  return "Error";
}
