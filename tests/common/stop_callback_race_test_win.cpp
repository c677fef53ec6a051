// A stop callback that wakes its own waiter, which then ends the callback at once while the
// requesting thread may still be finishing the stop: the pattern of every stoppable wait here (an
// echo, an HTTP request, a paced sleep). Ending the callback must never wait for ever on the
// requester. Under Wine the lost wake-up behind such a hang shows when several processes race at
// once, so the test runs its rounds in three child processes side by side; a child in which no
// round ends for 20 s reports a hang and exits with 3.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kChildVariable[] = L"CONNECTOR_STOP_RACE_CHILD";
constexpr int kChildren = 3;
constexpr int kRounds = 3000;
constexpr DWORD kHangExit = 3;

// The child's part: rounds of one request racing the end of its callback, watched for progress.
TEST(StopCallbackRace, ChildRounds) {
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) GTEST_SKIP() << "run by the test below";
  std::atomic<long> progress{0};
  const HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread watchdog([&] {
    long last = -1;
    while (WaitForSingleObject(finished, 20000) == WAIT_TIMEOUT) {
      if (progress == last) {
        std::fprintf(stderr, "hang: no stop callback ended in 20 s, after %ld rounds\n", last);
        std::fflush(stderr);
        ExitProcess(kHangExit);
      }
      last = progress;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    std::stop_source source;
    const HANDLE woken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread requester([&source] { source.request_stop(); });
    {
      std::stop_callback on_stop(source.get_token(), [woken] { SetEvent(woken); });
      WaitForSingleObject(woken, INFINITE);
    }
    requester.join();
    CloseHandle(woken);
    ++progress;
  }
  SetEvent(finished);
  watchdog.join();
  CloseHandle(finished);
  EXPECT_EQ(progress, kRounds);
}

TEST(StopCallbackRace, EndingACallbackRightAfterItRanNeverHangs) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  ASSERT_FALSE(self.empty());
  std::wstring command = L"\"" + self + L"\" --gtest_filter=StopCallbackRace.ChildRounds";
  ASSERT_TRUE(SetEnvironmentVariableW(kChildVariable, L"1"));
  std::vector<PROCESS_INFORMATION> children;
  for (int i = 0; i < kChildren; ++i) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring line = command;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    CloseHandle(child.hThread);
    children.push_back(child);
  }
  SetEnvironmentVariableW(kChildVariable, nullptr);
  for (const PROCESS_INFORMATION& child : children) {
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 110000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_NE(code, kHangExit) << "a stop callback's end waited for ever";
    EXPECT_EQ(code, 0u);
    CloseHandle(child.hProcess);
  }
}

}  // namespace
