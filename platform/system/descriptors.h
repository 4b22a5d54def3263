// The process's open descriptors and their close-on-exec flag. Every
// descriptor the console opens is close-on-exec; libraries that open
// sockets without it (liblo, OLA's client, ALSA) are swept after they open.
#pragma once

#include <vector>

namespace dimoria::platform {

// The descriptors open now, ascending.
std::vector<int> openDescriptors();
bool isCloseOnExec(int fd);
// Sets close-on-exec on one descriptor; false when it is not open.
bool setCloseOnExec(int fd);
// Sets close-on-exec on every open descriptor above standard error.
void markDescriptorsCloseOnExec();

}  // namespace dimoria::platform
