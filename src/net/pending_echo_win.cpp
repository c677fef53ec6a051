#include "net/pending_echo_win.h"

#include <icmpapi.h>

#include <cstring>

namespace {

void CALLBACK FreeWhenAnswered(PTP_CALLBACK_INSTANCE, void* context, PTP_WAIT wait, TP_WAIT_RESULT) {
  delete static_cast<PendingEcho*>(context);
  CloseThreadpoolWait(wait);
}

// The system may still write into the request: it is freed only once its event has fired.
void Abandon(std::unique_ptr<PendingEcho> pending) {
  PTP_WAIT wait = CreateThreadpoolWait(FreeWhenAnswered, pending.get(), nullptr);
  if (!wait) {
    // Nowhere to hand it: wait it out here, bounded by the request's own time-out.
    WaitForSingleObject(pending->done, INFINITE);
    return;
  }
  PendingEcho* owned = pending.release();
  SetThreadpoolWait(wait, owned->done, nullptr);
}

}  // namespace

PendingEcho::PendingEcho(HANDLE icmp_handle, int ttl, std::size_t header_size)
    : icmp(icmp_handle),
      done(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      reply(header_size + kEchoDataSize + 8 + 64) {
  std::memset(data, 'a', sizeof data);
  opts.Ttl = static_cast<UCHAR>(ttl);
}

PendingEcho::~PendingEcho() {
  if (icmp != INVALID_HANDLE_VALUE) IcmpCloseHandle(icmp);
  if (done) CloseHandle(done);
  if (on_release) on_release();
}

bool AwaitEcho(std::unique_ptr<PendingEcho>& pending, std::stop_token stop) {
  HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopped) {
    WaitForSingleObject(pending->done, INFINITE);
    return true;
  }
  DWORD woke = WAIT_FAILED;
  {
    std::stop_callback on_stop(stop, [stopped] { SetEvent(stopped); });
    const HANDLE either[] = {pending->done, stopped};
    woke = WaitForMultipleObjects(2, either, FALSE, INFINITE);
  }  // the callback has finished with the event before it is closed
  CloseHandle(stopped);
  if (woke == WAIT_OBJECT_0) return true;
  Abandon(std::move(pending));
  return false;
}
