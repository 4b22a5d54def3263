#include "platform/system/shutdown_signals.h"

#include <signal.h>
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

}  // namespace
}  // namespace dimoria::platform
