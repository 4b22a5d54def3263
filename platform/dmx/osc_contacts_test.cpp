/*
 * Checks how contact states pack into four bytes, when a change rings the doorbell, and that a
 * default configuration gives a source with no contact closed.
 */
#include "platform/dmx/osc_contacts.h"

#include <gtest/gtest.h>

namespace dimoria::platform {
namespace {

TEST(ContactBits, InputIIsBitIMod8OfByteIDiv8) {
  ContactBits bits;
  // Input 4 is bit 4 of byte 0 (0x10), 8 is bit 0 of byte 1 and 31 is bit 7 of byte 3 (0x80).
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

TEST(ContactBits, OnlyAChangeRingsTheDoorbell) {
  ContactBits bits;
  Doorbell bell;
  bits.setDoorbell(&bell);
  bits.set(3, false);
  EXPECT_FALSE(bell.rung()) << "already open";
  bits.set(3, true);
  EXPECT_TRUE(bell.rung());
  // Cleared so the next check can only see a ring from the repeated set().
  bell.clear();
  bits.set(3, true);
  EXPECT_FALSE(bell.rung()) << "already closed";
  bits.set(3, false);
  EXPECT_TRUE(bell.rung());
}

TEST(ContactSourceFactory, NoneNeverCloses) {
  Config config;
  std::string error;
  auto source = makeContactSource(config, &error);
  ASSERT_TRUE(source);
  // Starts nonzero, so the zeros must come from readContacts().
  std::uint8_t out[4] = {1, 2, 3, 4};
  source->readContacts(out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
}

}  // namespace
}  // namespace dimoria::platform
