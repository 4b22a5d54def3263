#include "platform/protocols/contact_message.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(OscContactPath, NamesContacts1To32) {
  struct Case {
    const char* path;
    int input;
  };
  const Case cases[] = {
      {"/dimoria/contact/1", 0},   {"/dimoria/contact/5", 4},
      {"/dimoria/contact/32", 31}, {"/dimoria/contact/0", -1},
      {"/dimoria/contact/33", -1}, {"/dimoria/contact/05", -1},
      {"/dimoria/contact/-1", -1}, {"/dimoria/contact/+5", -1},
      {"/dimoria/contact/5/", -1}, {"/dimoria/contact/5x", -1},
      {"/dimoria/contact/", -1},   {"/dimoria/contact/100", -1},
      {"/dimoria/contacts/5", -1}, {"/DIMORIA/contact/5", -1},
      {"dimoria/contact/5", -1},   {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parseContactPath(c.path), c.input) << c.path;
}

TEST(OscContactMessage, TakesOneIntegerZeroOrOne) {
  auto closed = parseContactMessage("/dimoria/contact/7", "i", 1);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->input, 6);
  EXPECT_TRUE(closed->closed);
  auto open = parseContactMessage("/dimoria/contact/7", "i", 0);
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->closed);

  EXPECT_FALSE(parseContactMessage("/dimoria/contact/7", "i", 2));
  EXPECT_FALSE(parseContactMessage("/dimoria/contact/7", "i", -1));
  EXPECT_FALSE(parseContactMessage("/dimoria/contact/7", "f", 1));
  EXPECT_FALSE(parseContactMessage("/dimoria/contact/7", "ii", 1));
  EXPECT_FALSE(parseContactMessage("/dimoria/contact/7", "", 0));
  EXPECT_FALSE(parseContactMessage("/dimoria/contact/40", "i", 1));
}

}  // namespace
}  // namespace dimoria::platform
