// The whole output path over a real transport: cues fired by the runner,
// the engine tick mixing, patching and limiting, the sACN board sending,
// and tshark dissecting what arrived on the loopback interface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "control/cue_runner.h"
#include "data/patch.h"
#include "data/show.h"
#include "engine/board_access.h"
#include "engine/contact_scan.h"
#include "engine/engine.h"
#include "platform/dmx/dmx_test_support.h"
#include "platform/dmx/osc_contacts.h"
#include "platform/dmx/sacn.h"

namespace dimoria::control {
namespace {

using namespace platform::testing;

TEST(EngineOverSacn, CuesReachTheWireAsTheEngineMixedThem) {
  if (!haveProgram("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh)";
  auto show = std::make_unique<data::Show>();
  ASSERT_TRUE(show->store.open());
  for (int s = 0; s < data::kSceneSlots; ++s) show->store.clearScene(s);
  data::patchOneToOne(*show);
  std::memset(show->limits.limit, 255, sizeof show->limits.limit);
  show->livePatch[400] = data::kPatchFull;  // fixed full, cut down by its limit
  show->limits.limit[400] = 200;
  show->limits.limit[1] = 100;

  data::Level a[300], b[300];
  for (int i = 0; i < 300; ++i) {
    a[i] = static_cast<data::Level>(i);
    b[i] = static_cast<data::Level>(255 - i % 256);
  }
  const std::int16_t numberA = 1, numberB = 2;
  char nameA[21] = "a", nameB[21] = "b";  // the store copies whole name fields
  show->store.putScene(0, &numberA, nameA, a);
  show->store.putScene(1, &numberB, nameB, b);

  const int port = freeUdpPort();
  platform::SacnOptions options;
  options.output = true;
  options.destinations = {"127.0.0.1"};
  options.destinationPort = static_cast<std::uint16_t>(port);
  options.universe = 77;
  options.priority = 120;
  options.cid = platform::randomCid();
  options.discovery = false;  // only the data packets are counted here
  platform::SacnBoard board(options);

  engine::Engine engine(*show);
  engine.board = &board;
  CueRunner runner(engine);

  Capture capture;
  capture.toPortOnly = true;
  ASSERT_TRUE(capture.start(port, 2,
                            {"--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE", "-o",
                             "acn.dmx_display_zeros:TRUE"},
                            {"acn.dmx.universe", "acn.dmx.priority", "acn.dmx.seq_number",
                             "_ws.malformed", "acn.dmx.data"}))
      << capture.errors();
  // The probe opens the transport, as at start-up.
  ASSERT_EQ(engine::probeBoard(engine), 1) << board.error();

  std::vector<std::vector<int>> sentFrames;
  auto tickAndKeep = [&](std::uint64_t framesBefore) {
    engine.tick();
    ASSERT_TRUE(waitFor([&] { return board.framesSent() == framesBefore + 1; }, 5s));
    platform::GateHold hold(show->gate);
    sentFrames.emplace_back(engine.frame, engine.frame + 512);
  };
  runner.startSceneFade(0, 0, -1, -1, 0, 'N');  // a cut to scene a
  tickAndKeep(0);
  runner.startSceneFade(0, 1, -1, -1, 0, 'N');  // then to scene b
  tickAndKeep(1);

  auto packets = capture.finish(20s);
  ASSERT_EQ(packets.size(), 2u) << capture.errors();
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& f = packets[i];
    ASSERT_EQ(f.size(), 5u) << "packet " << i << " not dissected as E1.31";
    EXPECT_EQ(f[0], "77");
    EXPECT_EQ(f[1], "120");
    EXPECT_EQ(f[2], std::to_string(i));
    EXPECT_EQ(f[3], "");
    EXPECT_EQ(acnLevels(f[4]), sentFrames[i]) << "packet " << i << ": " << f[4].substr(0, 300);
  }
  // What the engine made of the scenes: patch 1:1, limits, fixed full.
  EXPECT_EQ(sentFrames[0][0], 0);
  EXPECT_EQ(sentFrames[0][1], 1);
  EXPECT_EQ(sentFrames[0][299], 299 % 256);
  EXPECT_EQ(sentFrames[1][0], 255);
  EXPECT_EQ(sentFrames[1][1], 100);  // 254 limited to 100
  EXPECT_EQ(sentFrames[1][300], 0);  // unpatched
  EXPECT_EQ(sentFrames[1][400], 200);
  board.close();
}

TEST(EngineOverOsc, ContactFiveClosedForThreeTicksTriggersEntryFour) {
  if (!haveProgram("oscsend")) GTEST_SKIP() << "oscsend is not installed (scripts/install-deps.sh)";
  auto show = std::make_unique<data::Show>();
  ASSERT_TRUE(show->store.open());
  platform::OscContacts contacts(platform::OscContactOptions{0, "127.0.0.1", {}});
  ASSERT_TRUE(contacts.open()) << contacts.error();
  engine::Engine engine(*show);
  engine.contacts = &contacts;
  engine::resetContactCounters(engine);
  engine.triggersArmed.store(1);

  auto trigger = [&](int entry) {
    platform::GateHold hold(show->gate);
    return int{show->contacts[entry].triggerState};
  };
  // Inputs 1 to 8 start blocked for two open ticks after start-up.
  engine.tick();
  engine.tick();

  Child oscsend;
  const std::string dir = makeTempDir("oscsend");
  ASSERT_TRUE(oscsend.start(
      {"oscsend", "127.0.0.1", std::to_string(contacts.port()), "/dimoria/contact/5", "i", "1"},
      dir + "/out", dir + "/err"));
  ASSERT_EQ(oscsend.wait(10s), 0) << readFile(dir + "/err");
  std::uint8_t bytes[4];
  ASSERT_TRUE(waitFor(
      [&] {
        contacts.readContacts(bytes);
        return bytes[0] == 0x10;
      },
      5s));

  engine.tick();
  engine.tick();
  EXPECT_EQ(trigger(4), 0) << "two closed ticks are not enough";
  engine.tick();
  EXPECT_EQ(trigger(4), 2);
  for (int i = 0; i < data::kContacts; ++i) {
    if (i != 4) {
      EXPECT_EQ(trigger(i), 0) << "entry " << i;
    }
  }
  contacts.close();
}

}  // namespace
}  // namespace dimoria::control
