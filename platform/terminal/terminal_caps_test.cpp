/*
 * Checks cursorAddressing against the terminfo database of the machine, which therefore needs
 * entries for dumb, xterm-256color and linux. The two refused terminals fail for different
 * reasons, one for its capabilities and one for having no entry.
 */
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(TerminalCaps, TerminalsWithoutCursorAddressingAreRefused) {
  struct Case {
    const char* term;
    bool usable;
    const char* reason;
  };
  const Case cases[] = {
      {"dumb", false, "(TERM=dumb) cannot place the cursor"},
      {"xterm-256color", true, ""},
      {"linux", true, ""},
      {"dimoria-no-such-terminal", false, "unknown terminal type: dimoria-no-such-terminal"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(cursorAddressing(c.term, error), c.usable) << c.term;
    // The reason is matched as a part of the message, so the advice after it can be reworded
    // freely.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.term << ": " << error;
  }
}

}  // namespace
}  // namespace dimoria::platform
