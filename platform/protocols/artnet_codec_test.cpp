/*
 * Checks the Art-Net encoders and parsers by byte offset as well as by round trip, so a mistake
 * shared by the ArtDmx encoder and its parser still shows. Expected offsets and values are written
 * as literals, not taken from the codec's constants. The table of malformed packets starts from
 * one that parses and damages one property per case, so a failure points at one check.
 */
#include "platform/protocols/artnet_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dimoria::platform {
namespace {

TEST(ArtDmx, EncodesArtNet4WithA15BitPortAddress) {
  std::uint8_t levels[512];
  // The cast wraps: slot 255 holds 0, slot 256 holds 255 again and slot 511 holds 0.
  for (int i = 0; i < 512; ++i) levels[i] = static_cast<std::uint8_t>(255 - i);
  auto p = encodeArtDmx(0x7f3c, 9, levels);
  ASSERT_EQ(p.size(), 530u);
  // Building the string stops at the first NUL, so this also needs byte 7 to be 0.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "Art-Net");
  EXPECT_EQ(p[8], 0x00);  // op-code 0x5000, low byte first
  EXPECT_EQ(p[9], 0x50);
  EXPECT_EQ(p[10], 0);  // protocol version 14, high byte first
  EXPECT_EQ(p[11], 14);
  EXPECT_EQ(p[12], 9);
  EXPECT_EQ(p[14], 0x3c);  // SubUni
  EXPECT_EQ(p[15], 0x7f);  // Net
  EXPECT_EQ(p[16] << 8 | p[17], 512);
  EXPECT_EQ(p[18], 255);
  EXPECT_EQ(p[529], levels[511]);

  auto d = parseArtDmx(p.data(), p.size());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->portAddress, 0x7f3c);
  EXPECT_EQ(d->sequence, 9);
  EXPECT_EQ(d->length, 512);
  EXPECT_EQ(d->slots[511], levels[511]);
}

TEST(ArtDmx, SequenceRunsFrom1To255AndSkips0) {
  EXPECT_EQ(nextArtnetSequence(0), 1);
  EXPECT_EQ(nextArtnetSequence(1), 2);
  EXPECT_EQ(nextArtnetSequence(254), 255);
  EXPECT_EQ(nextArtnetSequence(255), 1);
}

TEST(ArtDmx, ShortFramesParseWithTheRestDark) {
  std::uint8_t levels[512] = {10, 20, 30};
  auto p = encodeArtDmx(3, 1, levels);
  // Keeps the 18 header bytes and 24 slots, 42 bytes in all. The length field still says 512 and
  // has to be lowered to match, or the parser would refuse the packet.
  std::vector<std::uint8_t> b(p.begin(), p.begin() + 18 + 24);
  b[16] = 0;
  b[17] = 24;
  auto d = parseArtDmx(b.data(), b.size());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->length, 24);
  EXPECT_EQ(d->slots[2], 30);
  // The parser's slot array starts zeroed and only 24 slots are copied into it.
  EXPECT_EQ(d->slots[24], 0);
}

TEST(ArtDmx, RejectsMalformedAndForeignPackets) {
  std::uint8_t levels[512] = {};
  const auto good = encodeArtDmx(1, 1, levels);
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"header only", [](Bytes& b) { b.resize(17); }},
      {"shorter than its length", [](Bytes& b) { b.pop_back(); }},
      {"oversized", [](Bytes& b) { b.push_back(0); }},
      {"identifier", [](Bytes& b) { b[0] = 'a'; }},
      {"ArtPoll op-code", [](Bytes& b) { b[9] = 0x20; }},
      {"op-code byte order",
       [](Bytes& b) {
         // Read low byte first, these two bytes give 0x0050.
         b[8] = 0x50;
         b[9] = 0x00;
       }},
      {"protocol version 13", [](Bytes& b) { b[11] = 13; }},
      {"length 0",
       [](Bytes& b) {
         b[16] = 0;
         b[17] = 0;
       }},
      {"length 514",
       [](Bytes& b) {
         // 2 * 256 + 2 = 514, over the limit of 512 while the packet size stays valid.
         b[16] = 2;
         b[17] = 2;
       }},
      {"port-address bit 15", [](Bytes& b) { b[15] = 0x80; }},
  };
  for (const Case& c : cases) {
    // A fresh copy each time keeps one case's damage out of the next.
    Bytes b(good.begin(), good.end());
    c.damage(b);
    EXPECT_FALSE(parseArtDmx(b.data(), b.size())) << c.what;
  }
  // The size is a valid one, so the null check has to refuse this.
  EXPECT_FALSE(parseArtDmx(nullptr, 530));
}

TEST(ArtPoll, PollsAreRecognisedAndRepliesLaidOutAsArtNet4) {
  std::vector<std::uint8_t> poll = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0};
  EXPECT_TRUE(isArtPoll(poll.data(), poll.size()));
  auto old = poll;
  old[11] = 13;
  EXPECT_FALSE(isArtPoll(old.data(), old.size())) << "protocol 13";
  EXPECT_FALSE(isArtPoll(poll.data(), 13)) << "short";
  std::uint8_t levels[512] = {};
  auto dmx = encodeArtDmx(1, 1, levels);
  // At 530 bytes the packet already exceeds the poll's upper bound of 239, so its op-code is not
  // reached.
  EXPECT_FALSE(isArtPoll(dmx.data(), dmx.size()));

  ArtPollReplyInfo info;
  info.address = {10, 1, 2, 3};
  info.shortName = "Dimoria-with-a-very-long-name";
  info.longName = "Dimoria@booth";
  info.sends = true;
  info.portAddress = 0x1234;
  info.bindIndex = 2;
  const auto r = encodeArtPollReply(info);
  EXPECT_EQ(r[8], 0x00);
  EXPECT_EQ(r[9], 0x21);
  EXPECT_EQ(r[10], 10);
  EXPECT_EQ(r[13], 3);
  EXPECT_EQ(r[14] | r[15] << 8, 6454);
  EXPECT_EQ(r[18], 0x12);  // Net
  EXPECT_EQ(r[19], 0x03);  // Sub-Net
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[26])), "Dimoria-with-a-ve")
      << "17 bytes and a NUL";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[44])), "Dimoria@booth");
  EXPECT_EQ(r[173], 1);     // one port
  EXPECT_EQ(r[174], 0x40);  // it puts DMX onto Art-Net
  EXPECT_EQ(r[186], 0x04);  // its universe
  // takes is false, so the output universe stays 0.
  EXPECT_EQ(r[190], 0x00);
  EXPECT_EQ(r[200], 0x01);  // a controller
  EXPECT_EQ(r[211], 2);
  EXPECT_EQ(r[212] & 0x08, 0x08);
}

}  // namespace
}  // namespace dimoria::platform
