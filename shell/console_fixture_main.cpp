// dimoria-fixture-show DIR: writes the console tests' fixture show into DIR.
#include <cstdio>
#include <string>

#include "shell/console_test_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dimoria-fixture-show DIR\n");
    return 2;
  }
  if (!dimoria::shell::writeFixtureShow(argv[1])) {
    std::fprintf(stderr, "dimoria-fixture-show: %s: cannot write the show\n", argv[1]);
    return 1;
  }
  return 0;
}
