#include "platform/system/shutdown_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dimoria::platform {
namespace {

TEST(ShutdownSignals, TheFirstSignalReachesTheHandlerOnce) {
  std::mutex m;
  std::condition_variable cv;
  int got = 0;
  int calls = 0;
  startShutdownSignalThread([&](int number) {
    std::lock_guard lock(m);
    got = number;
    ++calls;
    cv.notify_all();
  });
  // The signal is blocked here, so it cannot end the test process.
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return calls > 0; }));
  EXPECT_EQ(got, SIGHUP);
  EXPECT_EQ(calls, 1);
}

// A child that ignores the stop signals keeps running through them; one
// that does not is stopped by the first.
TEST(ShutdownSignals, JobControlStopsFromOutsideAreIgnored) {
  for (bool ignoring : {true, false}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A group of its own beside the test's, in the test's session: never
      // an orphaned group, whose stop signals the kernel would discard
      // (as when the suite runs detached from any terminal).
      setpgid(0, 0);
      if (ignoring) ignoreJobControlStops();
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      // Waits for the signals, then ends on its own.
      for (int i = 0; i < 30; ++i) usleep(10'000);
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) ASSERT_EQ(kill(child, number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    if (ignoring) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSTOPPED(status)) << status;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  }
}

}  // namespace
}  // namespace dimoria::platform
