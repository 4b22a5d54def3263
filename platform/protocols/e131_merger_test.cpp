/*
 * Drives the merger through accept, levels, liveSources and onEvent with packets built in memory.
 * Times are passed in as offsets from one base, so timeouts are tested without sleeping. The order
 * of the accept calls matters: what a packet leads to depends on the sources, sequence numbers and
 * times that earlier packets left behind.
 */
#include "platform/protocols/e131_merger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dimoria::platform {
namespace {

using Clock = SacnMerger::Clock;

// The one cid byte fills the whole identifier, so packets with the same byte belong to one source
// and a different byte makes another source.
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

  // The loser has the higher level in both slots, so a merge that ignored priority would give 200
  // and 10 here.
  ASSERT_TRUE(m.accept(sourcePacket(1, 100, 0, 200, 10), t));
  ASSERT_TRUE(m.accept(sourcePacket(2, 120, 0, 5, 6), t));
  ASSERT_TRUE(m.levels(out, t));
  EXPECT_EQ(out[0], 5);  // the priority 120 source alone
  EXPECT_EQ(out[1], 6);

  // Sources 2 and 3 tie at 120, and the slots are merged one by one: 50 over 5 comes from source
  // 3, 6 over 1 from source 2.
  ASSERT_TRUE(m.accept(sourcePacket(3, 120, 0, 50, 1), t));
  ASSERT_TRUE(m.levels(out, t));
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 6);
  // The outranked priority 100 source still counts as live.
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
  // Source 2 was last heard at 0 and has been silent for 2.6 s, source 1 for 0.1 s, so the lower
  // priority now shows through.
  ASSERT_TRUE(m.levels(out, t + std::chrono::milliseconds(2600)));
  EXPECT_EQ(out[0], 11);

  // Sequence 4 follows 3, so the packet is not dropped as late. Source 1 was heard half a second
  // before, so its timeout cannot explain why levels then finds nothing.
  SacnPacket end = sourcePacket(1, 100, 4, 0, 0);
  end.header.options = kSacnOptionTerminated;
  EXPECT_TRUE(m.accept(end, t + std::chrono::seconds(3)));
  EXPECT_FALSE(m.levels(out, t + std::chrono::seconds(3)));
}

TEST(SacnMerger, DropsLatePacketsPreviewDataAndSourcesBeyondTheTable) {
  SacnMerger m;
  auto t = Clock::now();
  std::uint8_t out[512];
  // Sequence numbers are compared modulo 256: from 250 to 4 is 10 forward, from 250 to 240 is 10
  // back and refused, from 4 to 200 is 60 back and taken as a restart.
  ASSERT_TRUE(m.accept(sourcePacket(1, 100, 250, 1, 0), t));
  EXPECT_FALSE(m.accept(sourcePacket(1, 100, 250, 2, 0), t));  // duplicate
  EXPECT_FALSE(m.accept(sourcePacket(1, 100, 240, 3, 0), t));  // 10 behind
  EXPECT_TRUE(m.accept(sourcePacket(1, 100, 4, 4, 0), t));     // wrapped forward
  EXPECT_TRUE(m.accept(sourcePacket(1, 100, 200, 5, 0), t));   // far off: a restarted source
  // 201 is the next number after 200, which leaves the preview option as the reason for the
  // refusal.
  SacnPacket preview = sourcePacket(1, 100, 201, 6, 0);
  preview.header.options = kSacnOptionPreview;
  EXPECT_FALSE(m.accept(preview, t));
  m.levels(out, t);
  EXPECT_EQ(out[0], 5);

  for (int i = 2; i <= kSacnMaxSources; ++i)
    EXPECT_TRUE(m.accept(sourcePacket(static_cast<std::uint8_t>(i), 100, 0, 0, 0), t));
  EXPECT_FALSE(m.accept(sourcePacket(0xee, 100, 0, 0, 0), t)) << "no higher than any: refused";
  // Once the others have gone quiet there is room again.
  EXPECT_TRUE(m.accept(sourcePacket(0xee, 100, 0, 0, 0), t + std::chrono::seconds(3)));
}

TEST(SacnMerger, AFullTableOfLowPriorityFakesCannotLockOutAHigherSource) {
  SacnMerger m;
  const auto t = Clock::now();
  // Sixteen zero-level sources at priority 0, refreshed once a second; the
  // one heard longest ago is source 3.
  for (int i = 1; i <= kSacnMaxSources; ++i) {
    auto p = sourcePacket(static_cast<std::uint8_t>(i), i == 9 ? 20 : 0, 0, 0, 0);
    p.header.sourceName = "fake" + std::to_string(i);
    // Source 3 gets the earlier time although it is not the first one accepted, so age is told
    // apart from the order of arrival.
    const auto at = i == 3 ? t : t + std::chrono::milliseconds(100);
    ASSERT_TRUE(m.accept(p, at));
  }
  SacnMerger::TableFull full;
  auto real = sourcePacket(0xaa, 100, 0, 200, 0);
  real.header.sourceName = "desk";
  ASSERT_TRUE(m.accept(real, t + std::chrono::milliseconds(200), &full));
  EXPECT_TRUE(full.happened);
  EXPECT_TRUE(full.replaced);
  EXPECT_EQ(full.dropped, "fake3 (priority 0)") << "the lowest, and of those the longest silent";
  EXPECT_EQ(full.newcomer, "desk (priority 100)");
  std::uint8_t out[512];
  ASSERT_TRUE(m.levels(out, t + std::chrono::milliseconds(300)));
  EXPECT_EQ(out[0], 200) << "the real source is on stage";
  EXPECT_EQ(m.liveSources(t + std::chrono::milliseconds(300)), kSacnMaxSources);

  // A newcomer no higher than the lowest left (0) is refused and says so.
  SacnMerger::TableFull refused;
  EXPECT_FALSE(
      m.accept(sourcePacket(0xbb, 0, 0, 0, 0), t + std::chrono::milliseconds(400), &refused));
  EXPECT_TRUE(refused.happened);
  EXPECT_FALSE(refused.replaced);
  // The priority-20 source goes only after every priority-0 one.
  for (int i = 0; i < kSacnMaxSources - 2; ++i)
    ASSERT_TRUE(m.accept(sourcePacket(static_cast<std::uint8_t>(0xc0 + i), 50, 0, 0, 0),
                         t + std::chrono::milliseconds(500)));
  // The loop has replaced the kSacnMaxSources - 2 sources left at priority 0. What remains is the
  // desk at 100, the newcomers at 50 and fake9 at 20, now the lowest.
  SacnMerger::TableFull last;
  ASSERT_TRUE(m.accept(sourcePacket(0xd0, 50, 0, 0, 0), t + std::chrono::milliseconds(600), &last));
  EXPECT_EQ(last.dropped, "fake9 (priority 20)");
}

TEST(SacnMerger, SourcesAppearingTimingOutAndEndingAreTold) {
  SacnMerger m;
  std::vector<std::string> told;
  m.onEvent = [&](bool warning, const std::string& text) {
    told.push_back((warning ? "warning: " : "") + text);
  };
  auto t = Clock::now();
  std::uint8_t out[512];
  SacnPacket first = sourcePacket(0xab, 120, 0, 1, 0);
  first.header.sourceName = "Desk";
  m.accept(first, t);
  m.accept(sourcePacket(0xab, 120, 1, 1, 0), t + std::chrono::milliseconds(100));  // nothing new
  SacnPacket second = sourcePacket(0xcd, 100, 0, 1, 0);
  second.header.sourceName = "Dimoria";
  m.accept(second, t);
  SacnPacket end = sourcePacket(0xcd, 100, 1, 0, 0);
  end.header.options = kSacnOptionTerminated;
  m.accept(end, t + std::chrono::seconds(1));
  // Desk was last heard at 0.1 s, so it is 2.9 s silent here. No packet arrives after 1 s, so the
  // timeout has to be told from within levels.
  m.levels(out, t + std::chrono::seconds(3));
  EXPECT_EQ(told,
            (std::vector<std::string>{
                "source abababab-abab-abab-abab-abababababab \"Desk\" appeared, priority 120",
                "source cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd \"Dimoria\" appeared, priority 100",
                "source cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd ended its stream",
                "warning: source abababab-abab-abab-abab-abababababab timed out"}));
}

}  // namespace
}  // namespace dimoria::platform
