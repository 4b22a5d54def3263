// Test helper: writes the descriptors it was started with, one a line, to
// the file named by its argument.
#include <cstdio>

#include "platform/system/descriptors.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto fds = dimoria::platform::openDescriptors();
  std::FILE* out = std::fopen(argv[1], "we");
  if (!out) return 1;
  for (int fd : fds) std::fprintf(out, "%d\n", fd);
  return std::fclose(out) == 0 ? 0 : 1;
}
