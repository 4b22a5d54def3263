#include "platform/protocols/artnet_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dimoria::platform {
namespace {

TEST(ArtDmx, EncodesArtNet4WithA15BitPortAddress) {
  std::uint8_t levels[512];
  for (int i = 0; i < 512; ++i) levels[i] = static_cast<std::uint8_t>(255 - i);
  auto p = encodeArtDmx(0x7f3c, 9, levels);
  ASSERT_EQ(p.size(), 530u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "Art-Net");
  EXPECT_EQ(p[8], 0x00);  // op-code 0x5000, low byte first
  EXPECT_EQ(p[9], 0x50);
  EXPECT_EQ(p[10], 0);    // protocol version 14, high byte first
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
  std::vector<std::uint8_t> b(p.begin(), p.begin() + 18 + 24);
  b[16] = 0;
  b[17] = 24;
  auto d = parseArtDmx(b.data(), b.size());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->length, 24);
  EXPECT_EQ(d->slots[2], 30);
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
      {"op-code byte order", [](Bytes& b) { b[8] = 0x50; b[9] = 0x00; }},
      {"protocol version 13", [](Bytes& b) { b[11] = 13; }},
      {"length 0", [](Bytes& b) { b[16] = 0; b[17] = 0; }},
      {"length 514", [](Bytes& b) { b[16] = 2; b[17] = 2; }},
      {"port-address bit 15", [](Bytes& b) { b[15] = 0x80; }},
  };
  for (const Case& c : cases) {
    Bytes b(good.begin(), good.end());
    c.damage(b);
    EXPECT_FALSE(parseArtDmx(b.data(), b.size())) << c.what;
  }
  EXPECT_FALSE(parseArtDmx(nullptr, 530));
}

}  // namespace
}  // namespace dimoria::platform
