#include "platform/dmx/osc_contacts.h"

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

TEST(ContactBits, InputIIsBitIMod8OfByteIDiv8) {
  ContactBits bits;
  bits.set(4, true);
  bits.set(8, true);
  bits.set(31, true);
  std::uint8_t out[4];
  bits.read(out);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0x80);
  bits.set(4, false);
  bits.set(31, false);
  bits.read(out);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(out[3], 0x00);
}

TEST(ContactSourceFactory, NoneNeverCloses) {
  Config config;
  std::string error;
  auto source = makeContactSource(config, &error);
  ASSERT_TRUE(source);
  std::uint8_t out[4] = {1, 2, 3, 4};
  source->readContacts(out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
}

}  // namespace
}  // namespace dimoria::platform
