#include "settings/system_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "control/screen_harness.h"
#include "control/weekly_timer.h"
#include "platform/devices/midi_out.h"
#include "platform/devices/serial_ports.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using control::ScreenHarness;
using platform::sjis;
using ui::kKeyDown;
using ui::kKeyEnter;
using ui::kKeyEsc;
using ui::kKeyLeft;
using ui::kKeyRight;
using ui::kKeyUp;

// The window's inner area starts at screen column 8, row 2.
int screenX(int x) { return x + 7; }
int screenY(int y) { return y + 1; }

std::string dateShown(ScreenHarness& h) { return h.text(screenX(27), screenY(3), 10); }
std::string timeShown(ScreenHarness& h) { return h.text(screenX(27), screenY(4), 8); }

// The field whose value is drawn on the selection colour, -1 when none.
int currentField(ScreenHarness& h) {
  struct Place {
    int x, y;
  };
  static constexpr Place kPlaces[] = {{27, 3},  {32, 3},  {35, 3},  {27, 4},  {30, 4},  {33, 4},
                                      {27, 6},  {27, 7},  {27, 8},  {27, 9},  {27, 11}, {27, 12},
                                      {27, 13}, {27, 14}, {27, 15}, {27, 16}, {27, 17}, {27, 18}};
  for (int f = 0; f < 18; ++f) {
    const platform::Cell c = h.terminal.cellAt(screenX(kPlaces[f].x), screenY(kPlaces[f].y));
    if ((c.attr >> 4) == h.screen.scheme.selectionColour) return f;
  }
  return -1;
}

data::SystemSettings envFile(ScreenHarness& h) {
  data::SystemSettings settings{};
  const std::string bytes = h.fileBytes("DMRDATA.ENV");
  EXPECT_EQ(bytes.size(), sizeof settings);
  if (bytes.size() == sizeof settings) std::memcpy(&settings, bytes.data(), sizeof settings);
  return settings;
}

TEST(SystemSettingsTest, DateValidity) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  const Case cases[] = {
      {2000, 2, 29, true},  {1900, 2, 29, false},  {2024, 2, 29, true},  {2023, 2, 29, false},
      {2023, 2, 28, true},  {2024, 4, 31, false},  {2024, 4, 30, true},  {2024, 6, 31, false},
      {2024, 9, 31, false}, {2024, 11, 31, false}, {2024, 12, 31, true}, {2024, 1, 32, false},
      {2024, 1, 0, false},  {2024, 13, 1, false},  {0, 2, 29, true},     {9999, 12, 31, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validDate(c.year, c.month, c.day), c.valid)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

// A date part typed into its field: the clock takes only a valid date.
TEST(SystemSettingsTest, DatePartsGoToTheClockOnlyWhenTheDateIsValid) {
  struct Case {
    platform::CivilTime start;
    int rights;  // fields right of the year
    const char* typed;
    const char* shownAfter;
    bool refused;
  };
  const Case cases[] = {
      {{2000, 2, 10, 9, 0, 0}, 2, "29", "2000-02-29", false},
      {{1900, 2, 10, 9, 0, 0}, 2, "29", "1900-02-10", true},
      {{2024, 4, 10, 9, 0, 0}, 2, "31", "2024-04-10", true},
      {{2024, 1, 31, 9, 0, 0}, 1, "4", "2024-01-31", true},     // 31 April by the month
      {{2000, 2, 29, 9, 0, 0}, 0, "1900", "2000-02-29", true},  // 29 February 1900 by the year
      {{2024, 1, 31, 9, 0, 0}, 0, "1998", "1998-01-31", false},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    h.clock.set(c.start);
    for (int i = 0; i < c.rights; ++i) h.key(kKeyRight);
    h.type(c.typed);
    h.keys({kKeyEnter, kKeyEsc});
    editSystemSettings(h.services);
    EXPECT_EQ(dateShown(h), c.shownAfter) << c.shownAfter;
    const platform::CivilTime now = h.clock.now();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
    EXPECT_EQ(std::string(text), c.shownAfter);
    EXPECT_EQ(h.sawShown("範囲外です"), c.refused) << c.shownAfter;
    // An accepted part moves the cursor to the next field.
    EXPECT_EQ(currentField(h), c.refused ? c.rights : c.rights + 1) << c.shownAfter;
  }
}

TEST(SystemSettingsTest, TheWeekdayFollowsTheDate) {
  ScreenHarness h;
  h.clock.set({2000, 2, 10, 9, 0, 0});
  h.keys({kKeyRight, kKeyRight});
  h.type("29");
  h.keys({kKeyEnter, kKeyEsc});
  editSystemSettings(h.services);
  EXPECT_EQ(h.text(screenX(37), screenY(3), 9), " (" + sjis("火曜日") + ")");
}

TEST(SystemSettingsTest, TimePartsSetTheClock) {
  ScreenHarness h;
  h.clock.set({2024, 5, 6, 7, 8, 9});
  h.key(kKeyDown);  // the hour
  h.type("23");
  h.keys({kKeyEnter, kKeyRight});
  h.type("5");
  h.keys({kKeyEnter, kKeyRight});
  h.type("60");  // out of range: refused by the field
  h.keys({kKeyEnter, kKeyEsc});
  editSystemSettings(h.services);
  const platform::CivilTime now = h.clock.now();
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.minute, 5);
  EXPECT_EQ(now.second, 9);
  EXPECT_EQ(now.day, 6);
  EXPECT_EQ(timeShown(h), "23:05:09");
}

TEST(SystemSettingsTest, AClockThatRefusesTheValueSaysSoAndKeepsItsTime) {
  ScreenHarness h;
  h.clock.set({2024, 5, 6, 7, 8, 9});
  h.clock.refuseSetting = true;
  h.keys({kKeyRight, kKeyRight});
  h.type("15");
  h.keys({kKeyEnter, kKeyDown});
  h.type("12");
  h.keys({kKeyEnter, kKeyEsc});
  editSystemSettings(h.services);
  EXPECT_TRUE(h.sawShown("時計を設定できません"));
  const platform::CivilTime now = h.clock.now();
  EXPECT_EQ(now.day, 6);
  EXPECT_EQ(now.hour, 7);
  EXPECT_EQ(dateShown(h), "2024-05-06");
  // The refused day leaves the cursor on the day field; Down went to the hour.
  EXPECT_EQ(currentField(h), 3);
}

// A time the machine's clock cannot take (the console may not set it) is
// kept for the run only: the operator is told when leaving the screen, with
// a key to close the notice, and the log says so; ENV is written as always.
TEST(SystemSettingsTest, ATimeTheMachineClockCannotTakeIsToldOnLeaving) {
  struct Case {
    const char* name;
    bool offsetOnly;
    bool typeTime;
    bool told;
  };
  const Case cases[] = {
      {"offset only, time typed", true, true, true},
      {"offset only, nothing typed", true, false, false},
      {"machine clock set", false, true, false},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    h.clock.set({2024, 5, 6, 7, 8, 9});
    h.clock.settingIsOffset = c.offsetOnly;
    if (c.typeTime) {
      h.key(kKeyDown);  // the hour
      h.type("21");
      h.key(kKeyEnter);
    }
    h.keys({kKeyEsc, kKeyEnter});  // Enter closes the notice when there is one
    platform::LogCapture log;
    platform::openLog(log.path());
    editSystemSettings(h.services);
    const std::vector<std::string> lines = log.take(c.told ? 1000 : 0);
    platform::closeLog();

    EXPECT_EQ(h.sawShown("本体の時計は変更できません"), c.told) << c.name;
    EXPECT_EQ(h.terminal.keysLeft(), c.told ? 0u : 1u) << c.name;
    EXPECT_EQ(h.clock.now().hour, c.typeTime ? 21 : 7) << c.name;
    ASSERT_EQ(lines.size(), c.told ? 1u : 0u) << c.name;
    if (c.told) {
      EXPECT_NE(lines[0].find("2024-05-06 21:08:09 for this run only"), std::string::npos)
          << lines[0];
    }
    EXPECT_EQ(h.fileBytes("DMRDATA.ENV").size(), sizeof(data::SystemSettings)) << c.name;
  }
}

TEST(SystemSettingsTest, CursorKeysBetweenTheDateAndTimeFields) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int field;
  };
  const Case cases[] = {
      {{kKeyDown, kKeyUp}, 0},                          // hour → year
      {{kKeyDown, kKeyRight, kKeyUp}, 3},               // minute → hour
      {{kKeyRight, kKeyDown}, 3},                       // month → hour
      {{kKeyRight, kKeyRight, kKeyDown}, 3},            // day → hour
      {{kKeyDown, kKeyRight, kKeyRight, kKeyDown}, 6},  // second → buzzer
      {{kKeyDown, kKeyDown, kKeyUp}, 3},                // buzzer → hour
      {{kKeyDown, kKeyDown, kKeyDown, kKeyUp}, 6},      // send flavour → buzzer
      {{kKeyUp, kKeyLeft}, 0},                          // nothing above the year
      {{kKeyRight, kKeyRight, kKeyRight}, 3},           // Right runs through the fields
      {{kKeyDown, kKeyLeft}, 2},                        // Left from the hour: the day
      // Without serial ports the contact width is the last field.
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyRight}, 9},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    for (std::uint16_t k : c.keys) h.key(k);
    h.key(kKeyEsc);
    editSystemSettings(h.services);
    EXPECT_EQ(currentField(h), c.field) << ::testing::PrintToString(c.keys);
  }
}

// The harness's own parts with outside equipment whose serial driver
// reports two ports.
struct TwoPorts {
  ScreenHarness h;
  platform::SimSerialPorts* serial;
  std::unique_ptr<control::OutsideEquipment> equipment;
  std::unique_ptr<control::ScreenServices> services;

  TwoPorts() {
    auto ports = std::make_unique<platform::SimSerialPorts>();
    serial = ports.get();
    equipment = std::make_unique<control::OutsideEquipment>(std::make_unique<platform::NoMidiOut>(),
                                                            std::move(ports));
    equipment->probeSerial();
    services = std::make_unique<control::ScreenServices>(
        h.screen, *h.show, *h.engine, *h.runner, *h.contacts, *h.timerStarts, h.timer, *h.files,
        h.clock, *equipment, h.config, h.showDirectory);
  }
};

TEST(SystemSettingsTest, TwoPortsFoundOneWithAnUnknownCode) {
  TwoPorts t;
  ASSERT_EQ(t.equipment->serialPortCount(), 2);
  t.h.show->settings.baudCodes[1] = 11;  // no line speed of the five
  t.h.show->settings.lineFormats[1] = 0;
  t.h.clearShown();
  bool unknownShown = false;
  t.h.afterEveryMoment([&](std::uint64_t) {
    if (t.h.text(screenX(27), screenY(12), 5) == "???? ") unknownShown = true;
  });
  // Down to the last port field and beyond: the cursor stops on port 2.
  for (int i = 0; i < 12; ++i) t.h.key(kKeyDown);
  t.h.keys({ui::fKey(4), kKeyEsc});
  editSystemSettings(*t.services);

  EXPECT_TRUE(unknownShown);
  EXPECT_EQ(currentField(t.h), 11);
  EXPECT_EQ(t.h.text(screenX(27), screenY(11), 5), " 4800");
  EXPECT_EQ(t.h.text(screenX(27), screenY(12), 5), " 9600");
  for (int row = 13; row <= 18; ++row) {
    EXPECT_EQ(t.h.text(screenX(27), screenY(row), 4), "----");
    EXPECT_EQ(t.h.terminal.cellAt(screenX(27), screenY(row)).attr & 0x0F, ui::kBlack);
  }
  EXPECT_EQ(int{t.h.show->settings.baudCodes[1]}, 12);
  EXPECT_EQ(int{t.h.show->settings.lineFormats[1]}, 3);
  const data::SystemSettings env = envFile(t.h);
  EXPECT_EQ(int{env.baudCodes[1]}, 12);
  EXPECT_EQ(int{env.lineFormats[1]}, 3);
  // Leaving set the ports up again with the new code.
  const auto& calls = t.serial->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "serialSetLine 2 12 3"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "serialSetLine 1 10 3"), calls.end());
}

TEST(SystemSettingsTest, BaudKeysGiveTheFiveCodes) {
  const std::uint16_t codes[5] = {7, 9, 10, 12, 13};
  const char* texts[5] = {" 1200", " 2400", " 4800", " 9600", "19200"};
  for (int n = 1; n <= 5; ++n) {
    TwoPorts t;
    for (int i = 0; i < 6; ++i) t.h.key(kKeyDown);
    t.h.keys({ui::fKey(n), kKeyEsc});
    editSystemSettings(*t.services);
    EXPECT_EQ(int{t.h.show->settings.baudCodes[0]}, codes[n - 1]);
    EXPECT_EQ(t.h.text(screenX(27), screenY(11), 5), texts[n - 1]);
  }
  EXPECT_STREQ(baudText(0), "????");
  EXPECT_STREQ(baudText(14), "????");
}

TEST(SystemSettingsTest, TheSendFlavourReachesTheBoardBeforeTheScreenIsLeft) {
  ScreenHarness h;
  bool onBoardBeforeEnv = false;
  const std::string envBefore = h.fileBytes("DMRDATA.ENV");
  h.afterEveryMoment([&](std::uint64_t) {
    if (h.board.sendFlavour() == 2 && h.fileBytes("DMRDATA.ENV") == envBefore) {
      onBoardBeforeEnv = true;
    }
  });
  h.keys({kKeyDown, kKeyDown, kKeyDown});  // the send flavour
  h.key(ui::fKey(3));
  h.key(kKeyEsc, 500);
  editSystemSettings(h.services);
  EXPECT_TRUE(onBoardBeforeEnv);
  EXPECT_EQ(h.text(screenX(27), screenY(7), 10), "ColorFader");
  EXPECT_EQ(int{envFile(h).sendFlavour}, 2);
}

TEST(SystemSettingsTest, OptionKeysAndLeavingWithoutChangesStillWritesEnv) {
  {
    ScreenHarness h;
    h.key(kKeyEsc);
    editSystemSettings(h.services);
    const data::SystemSettings env = envFile(h);
    EXPECT_EQ(int{env.buzzer}, 1);
    EXPECT_EQ(int{env.sendFlavour}, 0);
  }
  ScreenHarness h;
  h.keys({kKeyDown, kKeyDown, ui::fKey(2)});              // buzzer off
  h.keys({kKeyDown, ui::fKey(4), ui::fKey(2)});           // F4 has no flavour; F2 COLORTRAN
  h.keys({kKeyDown, ui::fKey(1)});                        // autostart on
  h.keys({kKeyDown, ui::fKey(2), ui::fKey(3), kKeyEsc});  // low sensitivity; F3 nothing
  editSystemSettings(h.services);
  EXPECT_FALSE(h.screen.buzzerOn);
  EXPECT_FALSE(h.show->buzzerOn);
  EXPECT_EQ(h.text(screenX(27), screenY(6), 3), "OFF");
  EXPECT_EQ(h.text(screenX(27), screenY(7), 10), "COLORTRAN ");
  EXPECT_EQ(h.text(screenX(27), screenY(8), 7), "Enable ");
  EXPECT_EQ(h.text(screenX(27), screenY(9), 12), sjis("低感度(0.3S)"));
  const data::SystemSettings env = envFile(h);
  EXPECT_EQ(int{env.buzzer}, 0);
  EXPECT_EQ(int{env.sendFlavour}, 1);
  EXPECT_EQ(int{env.autostart}, 1);
  EXPECT_EQ(int{env.contactSensitivity}, 1);
  EXPECT_EQ(h.board.sendFlavour(), 1);
}

// A line for Wednesday at 10:00:05 with the clock on Monday: setting the
// date to Wednesday makes it wait at once, so the first poll at its time
// starts it.
TEST(SystemSettingsTest, TheWeeklyTimerSeesANewDateAtOnce) {
  ScreenHarness h;
  h.clock.set({2024, 1, 1, 10, 0, 0});  // a Monday
  data::TimerEntry& line = h.show->timers[0];
  line.days = 1 << 3;  // Wednesday
  line.startTime = control::wholeSecond(10, 0, 5);
  line.program = -1;
  h.timer.timerArmed = 1;
  platform::ClockReading now{};
  platform::readClock(h.clock, now);
  control::computeTodayStates(h.show->timers, control::timerNow(now), true);
  h.timer.stateDay = static_cast<std::int16_t>(now.weekday);
  ASSERT_EQ(int{line.runState}, data::TimerIdle);

  h.keys({kKeyRight, kKeyRight});
  h.type("3");
  h.keys({kKeyEnter, kKeyEsc});
  editSystemSettings(h.services);
  EXPECT_EQ(int{h.timer.stateDay}, 3);
  EXPECT_EQ(int{line.runState}, data::TimerWaiting);

  h.clock.advance(5);
  platform::readClock(h.clock, now);
  EXPECT_TRUE(
      control::pollAndStart(h.timer, h.show->timers, control::timerNow(now), *h.timerStarts));
  EXPECT_EQ(int{h.timer.lastStarted}, 0);
}

}  // namespace
}  // namespace dimoria::settings
