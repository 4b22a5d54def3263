/*
 * Pins the codec to literal byte offsets and values, then checks that parsing returns what was
 * encoded. The literal checks matter because a mistake shared by encoder and parser would still
 * survive a round trip. The rejection tests start from a valid packet and damage it in one way, so
 * a failure points at a single rule; ramp() and header() supply the input for the data packets.
 */
#include "platform/protocols/e131_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dimoria::platform {
namespace {

// The levels wrap modulo 256, and as 7 is odd, neighbours differ and 256 slots in a row cover each
// value once. A copy shifted by one slot would therefore show.
std::array<std::uint8_t, 512> ramp() {
  std::array<std::uint8_t, 512> l{};
  for (int i = 0; i < 512; ++i) l[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return l;
}

// The fields set here differ from the SacnHeader defaults, so a field that the codec drops shows
// up. 4242 is 0x1092, two unequal bytes that reveal a swapped order.
SacnHeader header() {
  SacnHeader h;
  for (int i = 0; i < 16; ++i) h.cid[i] = static_cast<std::uint8_t>(0xa0 + i);
  h.priority = 150;
  h.sequence = 77;
  h.universe = 4242;
  return h;
}

TEST(SacnPacket, EncodesTheThreeLayersOfADataPacket) {
  auto levels = ramp();
  auto p = encodeSacnPacket(header(), levels.data());
  ASSERT_EQ(p.size(), 638u);
  EXPECT_EQ(p[0], 0x00);
  EXPECT_EQ(p[1], 0x10);  // preamble size
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[4]), 9), "ASC-E1.17");
  // flags 0x7 and the length of each PDU up to the end of the packet
  EXPECT_EQ(p[16], 0x72);
  EXPECT_EQ(p[17], 0x6e);  // 622
  EXPECT_EQ(p[21], 0x04);  // root vector E131 data
  EXPECT_EQ(p[22], 0xa0);
  EXPECT_EQ(p[37], 0xaf);  // CID
  EXPECT_EQ(p[38], 0x72);
  EXPECT_EQ(p[39], 0x58);  // 600
  EXPECT_EQ(p[43], 0x02);  // framing vector data packet
  // Relies on the zero padding after the name: without it the comparison would read on into later
  // bytes.
  EXPECT_STREQ(reinterpret_cast<const char*>(&p[44]), "Dimoria");
  EXPECT_EQ(p[108], 150);
  EXPECT_EQ(p[111], 77);
  EXPECT_EQ(p[112], 0);
  EXPECT_EQ(p[113] << 8 | p[114], 4242);
  EXPECT_EQ(p[115], 0x72);
  EXPECT_EQ(p[116], 0x0b);  // 523
  EXPECT_EQ(p[117], 0x02);
  EXPECT_EQ(p[118], 0xa1);
  EXPECT_EQ(p[121] << 8 | p[122], 1);
  EXPECT_EQ(p[123] << 8 | p[124], 513);
  EXPECT_EQ(p[125], 0);  // start code
  EXPECT_EQ(p[126], levels[0]);
  EXPECT_EQ(p[637], levels[511]);
}

TEST(SacnPacket, ParsesWhatItEncodesAndShorterUniverses) {
  auto levels = ramp();
  SacnHeader h = header();
  h.options = kSacnOptionTerminated;
  auto p = encodeSacnPacket(h, levels.data());
  auto parsed = parseSacnPacket(p.data(), p.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->header.cid, h.cid);
  EXPECT_EQ(parsed->header.sourceName, "Dimoria");
  EXPECT_EQ(parsed->header.priority, 150);
  EXPECT_EQ(parsed->header.sequence, 77);
  EXPECT_EQ(parsed->header.options, kSacnOptionTerminated);
  EXPECT_EQ(parsed->header.universe, 4242);
  EXPECT_EQ(parsed->slotCount, 512);
  EXPECT_EQ(parsed->slots, levels);

  // The same packet cut down to 100 slots with its lengths fixed up.
  std::vector<std::uint8_t> s(p.begin(), p.begin() + 126 + 100);
  // Writes flags 0x7 and the length as encodeSacnPacket does. The packet is now 226 bytes, so the
  // three lengths become 210, 188 and 111, and a layer left at its old length would be refused.
  auto fix = [&](std::size_t at, std::size_t len) {
    s[at] = static_cast<std::uint8_t>(0x70 | len >> 8);
    s[at + 1] = static_cast<std::uint8_t>(len);
  };
  fix(16, s.size() - 16);
  fix(38, s.size() - 38);
  fix(115, s.size() - 115);
  s[123] = 0;
  s[124] = 101;
  auto shorter = parseSacnPacket(s.data(), s.size());
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->slotCount, 100);
  EXPECT_EQ(shorter->slots[99], levels[99]);
  // The first slot past the count is 0, whereas the ramp holds 191 there.
  EXPECT_EQ(shorter->slots[100], 0);
}

TEST(SacnPacket, RejectsMalformedPackets) {
  auto levels = ramp();
  const auto good = encodeSacnPacket(header(), levels.data());
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Flipping one bit of a length keeps the packet's size, so the length checks are hit rather than
  // the size bounds. The property count above the packet becomes 0x0202, which is 514, one over
  // the limit.
  const Case cases[] = {
      {"truncated by one byte", [](Bytes& b) { b.pop_back(); }},
      {"truncated to the root layer", [](Bytes& b) { b.resize(38); }},
      {"empty", [](Bytes& b) { b.clear(); }},
      {"oversized", [](Bytes& b) { b.push_back(0); }},
      {"preamble", [](Bytes& b) { b[1] = 0x11; }},
      {"identifier", [](Bytes& b) { b[4] = 'X'; }},
      {"root flags", [](Bytes& b) { b[16] = 0x62; }},
      {"root length", [](Bytes& b) { b[17] ^= 1; }},
      {"extended root vector (sync, discovery)", [](Bytes& b) { b[21] = 0x08; }},
      {"framing length", [](Bytes& b) { b[39] ^= 1; }},
      {"framing vector", [](Bytes& b) { b[43] = 0x01; }},
      {"dmp length", [](Bytes& b) { b[116] ^= 1; }},
      {"dmp vector", [](Bytes& b) { b[117] = 0x01; }},
      {"address and data type", [](Bytes& b) { b[118] = 0xa2; }},
      {"first property address", [](Bytes& b) { b[120] = 1; }},
      {"address increment", [](Bytes& b) { b[122] = 2; }},
      {"property count above the packet", [](Bytes& b) { b[124] = 0x02; }},
      {"property count 0",
       [](Bytes& b) {
         b[123] = 0;
         b[124] = 0;
       }},
      {"priority 201", [](Bytes& b) { b[108] = 201; }},
      {"universe 0",
       [](Bytes& b) {
         b[113] = 0;
         b[114] = 0;
       }},
      {"universe 64000",
       [](Bytes& b) {
         // 0xfa00 is 64000, one above the highest universe accepted.
         b[113] = 0xfa;
         b[114] = 0x00;
       }},
  };
  for (const Case& c : cases) {
    Bytes b(good.begin(), good.end());
    c.damage(b);
    EXPECT_FALSE(parseSacnPacket(b.data(), b.size())) << c.what;
  }
  // The size is valid here, so only the null check can refuse it.
  EXPECT_FALSE(parseSacnPacket(nullptr, 638));
}

TEST(SacnPacket, MulticastGroupOfAUniverse) {
  EXPECT_EQ(sacnMulticastAddress(1), "239.255.0.1");
  EXPECT_EQ(sacnMulticastAddress(256), "239.255.1.0");
  EXPECT_EQ(sacnMulticastAddress(63999), "239.255.249.255");
}

TEST(SacnDiscovery, EncodesAPageOfUniversesAndParsesItBack) {
  SacnDiscovery d;
  d.cid = header().cid;
  d.sourceName = "Dimoria@booth";
  d.universes = {1, 77, 63999};
  const auto p = encodeSacnDiscovery(d);
  // Three universes take 120 + 2 * 3 = 126 bytes. The layers start at 16, 38 and 112 and end
  // together, which gives the lengths 110, 88 and 14 below.
  ASSERT_EQ(p.size(), 126u);
  EXPECT_EQ(p[21], 0x08);                       // root vector: extended
  EXPECT_EQ(p[16] << 8 | p[17], 0x7000 | 110);  // root PDU to the end
  EXPECT_EQ(p[43], 0x02);                       // framing vector: discovery
  EXPECT_EQ(p[38] << 8 | p[39], 0x7000 | 88);
  EXPECT_EQ(p[112] << 8 | p[113], 0x7000 | 14);  // discovery layer
  EXPECT_EQ(p[117], 0x01);                       // universe list
  EXPECT_EQ(p[120] << 8 | p[121], 1);
  EXPECT_EQ(p[124] << 8 | p[125], 63999);
  auto back = parseSacnDiscovery(p.data(), p.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cid, d.cid);
  EXPECT_EQ(back->sourceName, "Dimoria@booth");
  EXPECT_EQ(back->universes, d.universes);
  // Not a data packet, and a data packet is not a discovery packet.
  EXPECT_FALSE(parseSacnPacket(p.data(), p.size()));
  // A full data packet has an even size inside the discovery bounds, so it is refused by its root
  // vector, 4 instead of 8.
  auto levels = ramp();
  auto data = encodeSacnPacket(header(), levels.data());
  EXPECT_FALSE(parseSacnDiscovery(data.data(), data.size()));
  auto damaged = p;
  damaged[118] = 1;  // page 1 of last page 0
  EXPECT_FALSE(parseSacnDiscovery(damaged.data(), damaged.size()));
  // 125 bytes is an odd size, so the size check refuses it.
  EXPECT_FALSE(parseSacnDiscovery(p.data(), p.size() - 1));
}

}  // namespace
}  // namespace dimoria::platform
