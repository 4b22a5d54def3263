#include "platform/terminal/stdin_key.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace dimoria::platform {
namespace {

TEST(StdinKey, DoesNotWaitWhenNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(waitForOneKey(fds[0]));  // would block forever if it read
  close(fds[0]);
  close(fds[1]);
}

TEST(StdinKey, ReadsOneKeyFromATerminalAndRestoresItsModes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  // Without ICANON being switched off, a single key without Enter would
  // never arrive, so this also shows the raw mode.
  ASSERT_EQ(write(master, "x", 1), 1);
  EXPECT_TRUE(waitForOneKey(slave));
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace dimoria::platform
