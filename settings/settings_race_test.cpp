// The settings screens against the real tick thread: every table the tick
// reads (live patch, attributes, limits, contact width) is written under the
// engine mutex. Run under ThreadSanitizer, it must find no race.
#include <gtest/gtest.h>

#include "control/screen_harness.h"
#include "engine/board_access.h"
#include "platform/system/tick_thread.h"
#include "settings/output_settings.h"
#include "settings/system_settings.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using ui::fKey;

TEST(SettingsRace, ScreensAgainstTheTickThread) {
  control::ScreenHarness h;
  h.ticking = false;
  ASSERT_EQ(engine::probeBoard(*h.engine), 1);
  h.engine->triggersArmed = 1;  // the contact scan reads the detection width
  platform::TickThread thread([&] { h.engine->tick(); }, 1'000'000);  // 1 ms: more overlap
  ASSERT_TRUE(thread.start());

  for (int round = 0; round < 20; ++round) {
    h.keys({fKey(1), fKey(2), fKey(3), fKey(4), fKey(1)}, 1);
    h.type("12", 1);
    h.key(ui::kKeyEnter, 1);
    h.keys({fKey(5), 'y', ui::kKeyEnter, fKey(7), 'y', ui::kKeyEnter}, 1);
  }
  h.key(ui::kKeyEsc, 1);
  editPatch(h.services);

  for (int round = 0; round < 20; ++round) {
    h.keys({fKey(1), fKey(2), fKey(3), fKey(4), fKey(5), fKey(6)}, 1);
    h.type("7", 1);
    h.key(ui::kKeyEnter, 1);
  }
  h.keys({fKey(8), 'y', ui::kKeyEnter, ui::kKeyEsc}, 1);
  editOutputLimits(h.services);

  for (int round = 0; round < 40; ++round) h.keys({fKey(2), fKey(1)}, 1);
  h.key(ui::kKeyEsc, 1);
  editChannelAttributes(h.services);

  for (int i = 0; i < 5; ++i) h.key(ui::kKeyDown, 1);  // the detection width
  for (int round = 0; round < 40; ++round) h.keys({fKey(2), fKey(1), fKey(2)}, 1);
  h.key(ui::kKeyEsc, 1);
  editSystemSettings(h.services);

  thread.stop();
  EXPECT_GT(h.board.framesWritten(), 0u);
  EXPECT_EQ(h.show->settings.contactSensitivity, 1);
  EXPECT_EQ(h.show->livePatch[0], -1);  // the last release-all
}

}  // namespace
}  // namespace dimoria::settings
