#include "platform/dmx/sacn.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace dimoria::platform {
namespace {

using Clock = SacnMerger::Clock;

std::array<std::uint8_t, 512> ramp() {
  std::array<std::uint8_t, 512> l{};
  for (int i = 0; i < 512; ++i) l[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return l;
}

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
  EXPECT_EQ(p[0], 0x00); EXPECT_EQ(p[1], 0x10);  // preamble size
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[4]), 9), "ASC-E1.17");
  // flags 0x7 and the length of each PDU up to the end of the packet
  EXPECT_EQ(p[16], 0x72); EXPECT_EQ(p[17], 0x6e);  // 622
  EXPECT_EQ(p[21], 0x04);                           // root vector E131 data
  EXPECT_EQ(p[22], 0xa0); EXPECT_EQ(p[37], 0xaf);  // CID
  EXPECT_EQ(p[38], 0x72); EXPECT_EQ(p[39], 0x58);  // 600
  EXPECT_EQ(p[43], 0x02);                           // framing vector data packet
  EXPECT_STREQ(reinterpret_cast<const char*>(&p[44]), "Dimoria");
  EXPECT_EQ(p[108], 150);
  EXPECT_EQ(p[111], 77);
  EXPECT_EQ(p[112], 0);
  EXPECT_EQ(p[113] << 8 | p[114], 4242);
  EXPECT_EQ(p[115], 0x72); EXPECT_EQ(p[116], 0x0b);  // 523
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
  auto fix = [&](std::size_t at, std::size_t len) {
    s[at] = static_cast<std::uint8_t>(0x70 | len >> 8);
    s[at + 1] = static_cast<std::uint8_t>(len);
  };
  fix(16, s.size() - 16);
  fix(38, s.size() - 38);
  fix(115, s.size() - 115);
  s[123] = 0; s[124] = 101;
  auto shorter = parseSacnPacket(s.data(), s.size());
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->slotCount, 100);
  EXPECT_EQ(shorter->slots[99], levels[99]);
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
      {"property count 0", [](Bytes& b) { b[123] = 0; b[124] = 0; }},
      {"priority 201", [](Bytes& b) { b[108] = 201; }},
      {"universe 0", [](Bytes& b) { b[113] = 0; b[114] = 0; }},
      {"universe 64000", [](Bytes& b) { b[113] = 0xfa; b[114] = 0x00; }},
  };
  for (const Case& c : cases) {
    Bytes b(good.begin(), good.end());
    c.damage(b);
    EXPECT_FALSE(parseSacnPacket(b.data(), b.size())) << c.what;
  }
  EXPECT_FALSE(parseSacnPacket(nullptr, 638));
}

TEST(SacnPacket, MulticastGroupOfAUniverse) {
  EXPECT_EQ(sacnMulticastAddress(1), "239.255.0.1");
  EXPECT_EQ(sacnMulticastAddress(256), "239.255.1.0");
  EXPECT_EQ(sacnMulticastAddress(63999), "239.255.249.255");
}

TEST(SacnCid, IsAVersion4UuidKeptInTheShowDirectory) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / ("dimoria_cid_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Cid first = loadOrCreateCid(dir.string());
  EXPECT_EQ(first[6] >> 4, 4);
  EXPECT_EQ(first[8] & 0xc0, 0x80);
  EXPECT_EQ(fs::file_size(dir / "sacn.cid"), 16u);
  EXPECT_EQ(loadOrCreateCid(dir.string()), first);
  EXPECT_NE(randomCid(), first);

  // A damaged file is replaced by a new CID.
  { std::ofstream(dir / "sacn.cid", std::ios::binary) << "short"; }
  Cid second = loadOrCreateCid(dir.string());
  EXPECT_NE(second, first);
  EXPECT_EQ(loadOrCreateCid(dir.string()), second);

  // A directory that cannot be written still gives a usable CID.
  Cid third = loadOrCreateCid((dir / "missing" / "deeper").string());
  EXPECT_EQ(third[6] >> 4, 4);
  fs::remove_all(dir);
}

SacnPacket sourcePacket(std::uint8_t cidByte, std::uint8_t priority, std::uint8_t sequence,
                        std::uint8_t level0, std::uint8_t level1) {
  SacnPacket p;
  p.header.cid.fill(cidByte);
  p.header.priority = priority;
  p.header.sequence = sequence;
  p.header.universe = 7;
  p.slotCount = 512;
  p.slots[0] = level0;
  p.slots[1] = level1;
  return p;
}

TEST(SacnMerger, HighestPriorityWinsAndEqualPrioritiesMergeHighestTakesPrecedence) {
  SacnMerger m;
  auto t = Clock::now();
  std::uint8_t out[512];
  EXPECT_FALSE(m.levels(out, t));

  ASSERT_TRUE(m.accept(sourcePacket(1, 100, 0, 200, 10), t));
  ASSERT_TRUE(m.accept(sourcePacket(2, 120, 0, 5, 6), t));
  ASSERT_TRUE(m.levels(out, t));
  EXPECT_EQ(out[0], 5);  // the priority 120 source alone
  EXPECT_EQ(out[1], 6);

  ASSERT_TRUE(m.accept(sourcePacket(3, 120, 0, 50, 1), t));
  ASSERT_TRUE(m.levels(out, t));
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(m.liveSources(t), 3);
}

TEST(SacnMerger, SilentSourcesTimeOutAndTerminatedOnesLeaveAtOnce) {
  SacnMerger m;
  auto t = Clock::now();
  std::uint8_t out[512];
  m.accept(sourcePacket(1, 100, 0, 11, 0), t);
  m.accept(sourcePacket(2, 150, 0, 22, 0), t);
  // The low-priority source keeps sending; the high one stops.
  m.accept(sourcePacket(1, 100, 1, 11, 0), t + std::chrono::seconds(1));
  m.accept(sourcePacket(1, 100, 2, 11, 0), t + std::chrono::seconds(2));
  ASSERT_TRUE(m.levels(out, t + std::chrono::milliseconds(2400)));
  EXPECT_EQ(out[0], 22);  // still within 2.5 s
  m.accept(sourcePacket(1, 100, 3, 11, 0), t + std::chrono::milliseconds(2500));
  ASSERT_TRUE(m.levels(out, t + std::chrono::milliseconds(2600)));
  EXPECT_EQ(out[0], 11);

  SacnPacket end = sourcePacket(1, 100, 4, 0, 0);
  end.header.options = kSacnOptionTerminated;
  EXPECT_TRUE(m.accept(end, t + std::chrono::seconds(3)));
  EXPECT_FALSE(m.levels(out, t + std::chrono::seconds(3)));
}

TEST(SacnMerger, DropsLatePacketsPreviewDataAndSourcesBeyondTheTable) {
  SacnMerger m;
  auto t = Clock::now();
  std::uint8_t out[512];
  ASSERT_TRUE(m.accept(sourcePacket(1, 100, 250, 1, 0), t));
  EXPECT_FALSE(m.accept(sourcePacket(1, 100, 250, 2, 0), t));  // duplicate
  EXPECT_FALSE(m.accept(sourcePacket(1, 100, 240, 3, 0), t));  // 10 behind
  EXPECT_TRUE(m.accept(sourcePacket(1, 100, 4, 4, 0), t));     // wrapped forward
  EXPECT_TRUE(m.accept(sourcePacket(1, 100, 200, 5, 0), t));   // far off: a restarted source
  SacnPacket preview = sourcePacket(1, 100, 201, 6, 0);
  preview.header.options = kSacnOptionPreview;
  EXPECT_FALSE(m.accept(preview, t));
  m.levels(out, t);
  EXPECT_EQ(out[0], 5);

  for (int i = 2; i <= kSacnMaxSources; ++i)
    EXPECT_TRUE(m.accept(sourcePacket(static_cast<std::uint8_t>(i), 100, 0, 0, 0), t));
  EXPECT_FALSE(m.accept(sourcePacket(0xee, 100, 0, 0, 0), t));
  // Once the others have gone quiet there is room again.
  EXPECT_TRUE(m.accept(sourcePacket(0xee, 100, 0, 0, 0), t + std::chrono::seconds(3)));
}

TEST(SacnMerger, SourcesAppearingTimingOutAndEndingAreLogged) {
  LogCapture log;
  ASSERT_FALSE(log.path().empty());
  openLog(log.path());
  SacnMerger m;
  auto t = Clock::now();
  std::uint8_t out[512];
  SacnPacket first = sourcePacket(0xab, 120, 0, 1, 0);
  first.header.sourceName = "Desk";
  m.accept(first, t);
  m.accept(sourcePacket(0xab, 120, 1, 1, 0), t + std::chrono::milliseconds(100));  // no new line
  m.accept(sourcePacket(0xcd, 100, 0, 1, 0), t);
  SacnPacket end = sourcePacket(0xcd, 100, 1, 0, 0);
  end.header.options = kSacnOptionTerminated;
  m.accept(end, t + std::chrono::seconds(1));
  m.levels(out, t + std::chrono::seconds(3));
  const std::vector<std::string> lines = log.take(1000);
  closeLog();
  const char* expected[] = {
      "sACN input: source abababab-abab-abab-abab-abababababab \"Desk\" appeared, priority 120",
      "sACN input: source cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd \"Dimoria\" appeared, priority 100",
      "sACN input: source cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd ended its stream",
      "sACN input: source abababab-abab-abab-abab-abababababab timed out"};
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace dimoria::platform
