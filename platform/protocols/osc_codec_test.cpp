/*
 * Checks the encoders against byte layouts written out by hand, then feeds encoded and
 * deliberately damaged packets to forEachOscMessage. The addresses helper reduces a packet to the
 * messages delivered and the count of malformed elements, which the bundle and damage tests
 * compare.
 */
#include "platform/protocols/osc_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the addresses into strings, because the views point into the packet and the result may
// outlive it, as with the temporary bundle below.
std::vector<std::string> addresses(const Bytes& packet, int* bad = nullptr) {
  std::vector<std::string> out;
  const int b = forEachOscMessage(packet.data(), packet.size(),
                                  [&](const OscMessage& m) { out.emplace_back(m.address); });
  if (bad) *bad = b;
  return out;
}

TEST(OscCodec, MessageLayoutAndArguments) {
  const Bytes m = encodeOscMessage("/a/bc", "if", {-7, 0.75});
  // "/a/bc" padded to 8, ",if" to 4, then two 4-byte arguments.
  ASSERT_EQ(m.size(), 20u);
  // The explicit length 8 keeps the NULs; without it the string would end at the first one.
  EXPECT_EQ(std::string(m.begin(), m.begin() + 8), std::string("/a/bc\0\0\0", 8));
  EXPECT_EQ(std::string(m.begin() + 8, m.begin() + 12), std::string(",if\0", 4));
  // Counted because the checks inside the callback would pass unnoticed if it never ran.
  int calls = 0;
  EXPECT_EQ(forEachOscMessage(m.data(), m.size(),
                              [&](const OscMessage& msg) {
                                ++calls;
                                EXPECT_EQ(msg.address, "/a/bc");
                                EXPECT_EQ(msg.types, "if");
                                std::int32_t i = 0;
                                ASSERT_TRUE(oscInt32(msg, &i));
                                EXPECT_EQ(i, -7);
                                float f = 0;
                                EXPECT_FALSE(oscFloat32(msg, &f))
                                    << "the first argument is the integer";
                              }),
            0);
  EXPECT_EQ(calls, 1);
  const Bytes f = encodeOscMessage("/x", "f", {0.75});
  forEachOscMessage(f.data(), f.size(), [&](const OscMessage& msg) {
    float v = 0;
    ASSERT_TRUE(oscFloat32(msg, &v));
    EXPECT_EQ(v, 0.75f);
  });
}

TEST(OscCodec, BundlesAreOpenedAtOnceWhateverTheirTimeTag) {
  // Stamped a day ahead, nested one level: every message comes out now.
  const std::uint64_t dayAhead = (std::uint64_t{0xE0000000} + 86400) << 32;
  const Bytes inner = encodeOscBundle(dayAhead, {encodeOscMessage("/b", "i", {1})});
  const Bytes outer = encodeOscBundle(
      dayAhead, {encodeOscMessage("/a", "i", {1}), inner, encodeOscMessage("/c", "T")});
  int bad = -1;
  EXPECT_EQ(addresses(outer, &bad), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(addresses(encodeOscBundle(1, {})).empty());
}

TEST(OscCodec, MalformedElementsAreCountedAndSkipped) {
  const Bytes good = encodeOscMessage("/ok", "i", {1});
  struct Case {
    const char* what;
    Bytes packet;
    std::vector<std::string> taken;
    int bad;
  };
  Bytes unterminated = {'/', 'a', 'b', 'c'};
  Bytes noComma = encodeOscMessage("/a", "i", {1});
  // "/a" fills bytes 0 to 3, so byte 4 is the comma.
  noComma[4] = 'i';
  Bytes oddSize = good;
  oddSize.push_back(0);
  Bytes badLength = encodeOscBundle(0, {good, good});
  // The length word follows the 16-byte header, and its last byte is the lowest. The claim of 200
  // exceeds the 28 bytes left, so the second good element is lost as well.
  badLength[16 + 3] = 200;  // the first element claims more than there is
  Bytes deep = good;
  // Nine wraps: depths 0 to 7 are opened, and the bundle at depth 8 is refused and counted once.
  for (int i = 0; i <= kOscMaxBundleDepth; ++i) deep = encodeOscBundle(0, {deep});
  // The bad element has a correct length of 4, so the walk can step over it and reach the third.
  Bytes oneBad = encodeOscBundle(0, {good, unterminated, good});
  const Case cases[] = {
      {"empty", {}, {}, 1},
      {"no slash", {'a', 0, 0, 0}, {}, 1},
      {"unterminated address", unterminated, {}, 1},
      {"type tags without a comma", noComma, {}, 1},
      {"size not a multiple of 4", oddSize, {}, 1},
      {"element longer than the bundle", badLength, {}, 1},
      {"bundles nested too deep", deep, {}, 1},
      {"one bad element among good ones", oneBad, {"/ok", "/ok"}, 1},
  };
  for (const Case& c : cases) {
    int bad = -1;
    EXPECT_EQ(addresses(c.packet, &bad), c.taken) << c.what;
    EXPECT_EQ(bad, c.bad) << c.what;
  }
  EXPECT_EQ(forEachOscMessage(nullptr, 16, [](const OscMessage&) { FAIL(); }), 1);
}

}  // namespace
}  // namespace dimoria::platform
