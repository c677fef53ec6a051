// What the connector makes of what its launcher handed it, first thing in main.
#include "app/qt/inherited_state.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "support/environment.h"

namespace {

// Started with SIGCHLD ignored and the launcher's tokens in the environment: afterwards a child's
// exit status can be waited for, the tokens are the caller's, and the environment holds neither.
TEST(InheritedState, ChildStatusesComeBackAndTheLaunchTokensLeaveTheEnvironment) {
  ScopedEnv env;
  env.Set("XDG_ACTIVATION_TOKEN", "token-of-the-launch");
  env.Set("DESKTOP_STARTUP_ID", "launcher-1_TIME42");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &old), 0);

  const instance::ActivationRequest launch = SettleInheritedState();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(147);
  int status = 0;
  errno = 0;
  const pid_t waited = ::waitpid(child, &status, 0);
  ::sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(waited, child) << "the kernel reaped the child itself (errno " << errno << ")";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 147);
  EXPECT_EQ(launch, (instance::ActivationRequest{"token-of-the-launch", "launcher-1_TIME42"}));
  EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

}  // namespace
