// One key from a terminal before the console's own screen exists: the key
// wait of a fatal error at the command line. The terminal's modes are put
// back before it returns.
#pragma once

namespace dimoria::platform {

// Waits for one key on `fd` when it is a terminal and returns true; returns
// false at once when `fd` is not a terminal (a pipe, a file, /dev/null) or
// the read fails.
bool waitForOneKey(int fd = 0);

}  // namespace dimoria::platform
