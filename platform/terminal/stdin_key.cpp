#include "platform/terminal/stdin_key.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace dimoria::platform {

bool waitForOneKey(int fd) {
  if (!isatty(fd)) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  unsigned char key = 0;
  ssize_t n;
  do {
    n = read(fd, &key, 1);
  } while (n < 0 && errno == EINTR);
  // A key that sends a sequence (F1, arrows) leaves its tail behind: drop
  // what is already waiting so it does not reach the shell.
  tcflush(fd, TCIFLUSH);
  tcsetattr(fd, TCSANOW, &saved);
  return n == 1;
}

}  // namespace dimoria::platform
