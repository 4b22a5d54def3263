/*
 * Checks the order of choice with literal values, so the outcome does not depend on the
 * environment or the disk.
 */
#include "platform/system/state_directory.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(StateDirectory, XdgStateHomeThenHome) {
  EXPECT_EQ(stateDirectoryFrom("/var/x", "/home/a"), "/var/x/dimoria");
  EXPECT_EQ(stateDirectoryFrom(nullptr, "/home/a"), "/home/a/.local/state/dimoria");
  EXPECT_EQ(stateDirectoryFrom("", "/home/a"), "/home/a/.local/state/dimoria");
  EXPECT_EQ(stateDirectoryFrom("relative", "/home/a"), "/home/a/.local/state/dimoria");
  // An empty HOME gives nullopt, not a path directly under the root.
  EXPECT_EQ(stateDirectoryFrom(nullptr, ""), std::nullopt);
  EXPECT_EQ(stateDirectoryFrom(nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace dimoria::platform
