#include "control/timer_screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/timer_table.h"
#include "control/screen_harness.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

using platform::sjis;

struct RecordingStarts : TimerStarts {
  std::vector<int> programs;
  int blackouts = 0;
  void stopAllCues() override {}
  void blackoutAll() override { ++blackouts; }
  void startProgram(int program, int, int, int) override { programs.push_back(program); }
};

// 2024-01-01 is a Monday. The screens run on the harness with a recording
// TimerStarts in their services; the wall clock follows virtual time.
class TimerScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.clockFollowsTime();
    h.afterEveryMoment([this](std::uint64_t) {
      if (!watchFor.empty() && row(watchRow).find(watchFor) != std::string::npos) {
        watchSeen = true;
      }
      // Each hand-over to the internal-clock run screen, with its time.
      const bool runScreen = h.shows("内部クロック実行");
      if (runScreen && !runScreenShown) {
        platform::ClockReading r{};
        platform::readClock(h.clock, r);
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", r.hour, r.minute, r.second);
        runScreenTimes.push_back(t);
      }
      runScreenShown = runScreen;
    });
  }
  void startAt(int hour, int minute, int second) {
    h.clock.set({2024, 1, 1, hour, minute, second});
  }
  void pushText(const char* text) {
    for (const char* p = text; *p; ++p) h.key(static_cast<std::uint8_t>(*p));
  }
  std::string shown(int x, int y, int n) const { return h.text(x, y, n); }
  // Row y of the screen from column 1.
  std::string row(int y) const { return h.row(y); }
  bool rowHas(int y, const std::string& text) const {
    return row(y).find(text) != std::string::npos;
  }
  int saves() const { return h.fileBytes("DMRDATA.TPR").empty() ? 0 : 1; }

  ScreenHarness h;
  std::unique_ptr<data::Show>& show = h.show;
  WeeklyTimer& timer = h.timer;
  RecordingStarts starts;
  ScreenServices services{h.screen,    *h.show,      *h.engine, *h.runner,
                          *h.contacts, starts,       h.timer,   *h.files,
                          h.clock,     *h.equipment, h.config,  h.showDirectory};
  // A text looked for on a row whenever virtual time moves (messages that
  // the next redraw covers again).
  std::string watchFor;
  int watchRow = 0;
  bool watchSeen = false;
  bool runScreenShown = false;
  std::vector<std::string> runScreenTimes;
};

TEST_F(TimerScreensTest, EditorTypesALineAndSavesItOnLeaving) {
  startAt(10, 0, 0);
  // Monday on, 09:30:00, program 1; the cursor moves right after each field.
  h.key(ui::kKeyRight);
  h.key(ui::fKey(1));
  for (int i = 0; i < 6; ++i) h.key(ui::kKeyRight);
  pushText("9");
  h.key(ui::kKeyEnter);
  pushText("30");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyRight);
  pushText("1");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  editWeeklyTimer(services);

  const data::TimerEntry& line = show->timers[0];
  EXPECT_EQ(line.days + 0, 0x02);
  EXPECT_EQ(line.startTime + 0, 9 * 36000 + 30 * 600);
  EXPECT_EQ(line.program + 0, 0);
  EXPECT_EQ(line.mode + 0, data::RunOnce);
  EXPECT_EQ(data::countTimerLines(show->timers), 1);
  EXPECT_EQ(saves(), 1);
  EXPECT_EQ(starts.blackouts, 2);  // entry and exit
}

TEST_F(TimerScreensTest, EditorShowsCountClockAndLines) {
  startAt(10, 0, 0);
  show->timers[0].days = 0x7F;
  show->timers[0].startTime = 8 * 36000;
  pushText("1");  // a digit on a day column changes nothing but the list
  h.key(ui::kKeyDown);
  pushText("1");  // brings the free line 1 into use
  h.key(ui::kKeyEsc);
  editWeeklyTimer(services);
  // Window at column 5, row 1: inner (6, 2); count at (8, 1) inside.
  EXPECT_EQ(shown(13, 2, 7), "  2/  2");
  EXPECT_EQ(shown(28, 2, 13), std::string("10:00:00 (") + sjis("月") + ")");
  EXPECT_EQ(shown(7, 6, 21), "ON ON ON ON ON ON ON ");
  EXPECT_EQ(shown(7, 7, 21), "-- -- -- -- -- -- -- ");
  EXPECT_EQ(shown(7, 8, 11), ".. .. .. ..");
}

TEST_F(TimerScreensTest, InsertOnAFullTableShowsTheMessageAndKeepsLine127) {
  startAt(10, 0, 0);
  for (int i = 0; i < data::kTimerLines; ++i) {
    show->timers[i].days = 1;
    show->timers[i].startTime = i * 10;
  }
  watchFor = tableFullText();
  watchRow = 22;  // the window's message line
  h.key(ui::fKey(9));
  h.key(ui::kKeyEsc);
  editWeeklyTimer(services);
  EXPECT_TRUE(watchSeen);
  EXPECT_EQ(show->timers[127].startTime + 0, 1270);
  EXPECT_EQ(show->timers[0].startTime + 0, 0);
  EXPECT_LE(tableFullText().size(), 20u);
}

TEST_F(TimerScreensTest, ArmedAtStartUpStartsAtNineAndHandsOver) {
  startAt(8, 59, 58);
  show->timers[0].days = 1 << 1;
  show->timers[0].startTime = 9 * 36000;
  show->timers[0].program = 4;
  show->timers[1].days = 1 << 1;
  show->timers[1].startTime = 10 * 36000;
  h.key(ui::kKeyEsc, 5000);  // leaves the run screen, where nothing runs
  h.key(ui::kKeyEsc);        // and the armed timer, after its question
  h.key('y');
  h.key(ui::kKeyEnter);
  runWeeklyTimer(services, true);
  EXPECT_EQ(runScreenTimes, (std::vector<std::string>{"09:00:00"}));
  EXPECT_EQ(starts.programs, (std::vector<int>{4}));
  EXPECT_EQ(timer.timerArmed, 0);
}

TEST_F(TimerScreensTest, PreparedScreenListsTodaysLines) {
  startAt(12, 0, 0);
  show->timers[0].days = 1 << 1;  // Monday 09:00, passed
  show->timers[0].startTime = 9 * 36000;
  show->timers[1].days = 1 << 2;  // Tuesday: not listed
  show->timers[2].days = 0x7F;    // every day 13:00, waiting
  show->timers[2].startTime = 13 * 36000;
  h.key(ui::kKeyEsc, 200);
  runWeeklyTimer(services, false);
  // Window at (5, 2): inner row y is screen row y + 2, column x is x + 5.
  EXPECT_TRUE(rowHas(4, sjis("月") + sjis("曜日"))) << row(4);
  EXPECT_TRUE(rowHas(4, sjis("準備中"))) << row(4);
  EXPECT_EQ(shown(50, 6, 9), "total:  1");
  EXPECT_EQ(shown(7, 9, 4), ">-- ");
  EXPECT_EQ(shown(7, 10, 4), " ON ");
  EXPECT_EQ(shown(7, 11, 4), "    ");
  EXPECT_EQ(timer.timerArmed, 0);
}

// The grand master beside "total:", as the internal-clock run screen shows
// it, and following a change made while the screen is shown (OSC, web).
TEST_F(TimerScreensTest, RunScreenShowsTheGrandMaster) {
  startAt(12, 0, 0);
  std::string full, half;
  platform::Cell fullCell{}, halfCell{};
  h.at(150, [&] {
    full = shown(63, 6, 7);
    fullCell = h.terminal.cellAt(63, 6);
    h.engine->grandMaster = 128;
  });
  h.at(400, [&] {
    half = shown(63, 6, 7);
    halfCell = h.terminal.cellAt(63, 6);
  });
  h.key(ui::kKeyEsc, 500);
  runWeeklyTimer(services, false);
  EXPECT_EQ(full, "GM:100%");
  EXPECT_EQ(fullCell.attr & 0x0F, ui::kWhite);
  EXPECT_EQ(half, "GM: 50%");
  EXPECT_EQ(halfCell.attr & 0x0F, ui::kLightRed);
  EXPECT_EQ(halfCell.attr >> 4, ui::kDarkGrey);
  EXPECT_EQ(shown(50, 6, 9), "total:  0");
}

// ---- the editor's keys --------------------------------------------------

TEST_F(TimerScreensTest, EditorKeysOnAFreeLineBringItIntoUse) {
  startAt(10, 0, 0);
  // A digit on a day column: line 0 in use with no day. F3 and F2 on the
  // Wednesday column of line 1 set its days.
  pushText("5");
  h.key(ui::kKeyDown);
  for (int i = 0; i < 3; ++i) h.key(ui::kKeyRight);
  h.keys({ui::fKey(3), ui::fKey(2), ui::kKeyEsc});
  editWeeklyTimer(services);
  EXPECT_EQ(show->timers[0].days + 0, 0);
  EXPECT_EQ(show->timers[1].days + 0, 0x77);
}

TEST_F(TimerScreensTest, EditorTimeAndProgramEntriesMoveRightOnlyWhenTaken) {
  startAt(10, 0, 0);
  show->timers[0].days = 0x02;
  show->timers[0].startTime = data::kNoTime;
  // Minutes 30: taken, the cursor moves onto the seconds. The seconds entry
  // is left with Esc: the time stays, the cursor too.
  for (int i = 0; i < 8; ++i) h.key(ui::kKeyRight);
  pushText("30");
  h.key(ui::kKeyEnter);
  pushText("1");
  h.key(ui::kKeyEsc);
  // Onto the program column: program 4; then 0 is out of range.
  h.key(ui::kKeyRight);
  pushText("4");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyLeft);
  pushText("0");
  h.key(ui::kKeyEnter);
  h.key(ui::kKeyEsc);
  h.key(ui::kKeyEsc);
  editWeeklyTimer(services);
  EXPECT_EQ(show->timers[0].startTime + 0, 30 * 600);
  EXPECT_EQ(show->timers[0].program + 0, 3);
}

TEST_F(TimerScreensTest, EditorDeleteAsksOnlyOnALineInUseAndSortOnlyFromDayAndTime) {
  startAt(10, 0, 0);
  for (int i = 0; i < 3; ++i) {
    show->timers[i].days = static_cast<std::int16_t>(i == 0 ? 0x02 : 0x7F);
    show->timers[i].startTime = (3 - i) * 36000;
  }
  // F10 on the free line 3 asks nothing; on line 1 Esc refuses, Enter deletes.
  h.keys({ui::kKeyDown, ui::kKeyDown, ui::kKeyDown, ui::fKey(10)});
  h.keys({ui::kKeyUp, ui::kKeyUp, ui::fKey(10), ui::kKeyEsc, ui::fKey(10), ui::kKeyEnter});
  // F5 on the program column does not sort; on the time column it does.
  for (int i = 0; i < 10; ++i) h.key(ui::kKeyRight);
  h.keys({ui::fKey(5), ui::kKeyEsc});
  editWeeklyTimer(services);
  EXPECT_EQ(data::countTimerLines(show->timers), 2);
  EXPECT_EQ(show->timers[0].startTime + 0, 3 * 36000);
  EXPECT_EQ(show->timers[1].startTime + 0, 1 * 36000);

  for (int i = 0; i < 9; ++i) h.key(ui::kKeyRight);
  h.keys({ui::fKey(5), ui::kKeyEsc});
  editWeeklyTimer(services);
  EXPECT_EQ(show->timers[0].startTime + 0, 1 * 36000);
}

TEST_F(TimerScreensTest, EditorF7TestsTheLineUnderTheCursor) {
  startAt(10, 0, 0);
  show->timers[0].days = 0x7F;
  show->timers[0].startTime = 23 * 36000;
  show->timers[0].program = 6;
  h.keys({ui::fKey(7), ui::kKeyEsc});
  editWeeklyTimer(services);
  EXPECT_EQ(starts.programs, (std::vector<int>{6}));
  EXPECT_EQ(timer.startingLine, -1);
}

// ---- the run screen -----------------------------------------------------

TEST_F(TimerScreensTest, ArmedBeforeNineStartsAtNineAndHandsOver) {
  startAt(8, 59, 50);
  show->timers[0].days = 1 << 1;
  show->timers[0].startTime = 9 * 36000;
  show->timers[0].program = 5;
  h.key(ui::fKey(5), 8000);   // armed at 08:59:58
  h.key(ui::kKeyEsc, 12000);  // leaves the run screen
  h.keys({ui::kKeyEsc, 'y', ui::kKeyEnter});
  runWeeklyTimer(services, false);
  EXPECT_EQ(runScreenTimes, (std::vector<std::string>{"09:00:00"}));
  EXPECT_EQ(starts.programs, (std::vector<int>{5}));
  EXPECT_EQ(timer.timerArmed, 0);
  EXPECT_EQ(timer.startingLine, -1);
  EXPECT_FALSE(h.engine->triggersArmed);
}

TEST_F(TimerScreensTest, AutostartAfterTheSecondNeverStartsThatDay) {
  startAt(9, 0, 1);
  show->timers[0].days = 1 << 1;
  show->timers[0].startTime = 9 * 36000;
  show->timers[0].program = 5;
  h.key(ui::kKeyEsc, 10000);
  h.keys({'y', ui::kKeyEnter});
  runWeeklyTimer(services, true);
  EXPECT_TRUE(runScreenTimes.empty());
  EXPECT_TRUE(starts.programs.empty());
}

TEST_F(TimerScreensTest, PreparedKeysTestAndBlackOutAfterTheirQuestions) {
  startAt(10, 0, 0);
  show->timers[0].days = 0x7F;
  show->timers[0].startTime = 23 * 36000;
  show->timers[0].program = 1;
  // F10 No, F10 Yes; F7 on the cursor's line, Yes: the run screen, left.
  h.keys({ui::fKey(10), ui::kKeyEnter, ui::fKey(10), 'y', ui::kKeyEnter});
  h.keys({ui::fKey(7), 'y', ui::kKeyEnter, ui::kKeyEsc, ui::kKeyEsc});
  runWeeklyTimer(services, false);
  EXPECT_EQ(starts.blackouts, 1);
  EXPECT_EQ(starts.programs, (std::vector<int>{1}));
  EXPECT_EQ(runScreenTimes.size(), 1u);
  EXPECT_EQ(timer.timerArmed, 0);
  // Leaving recomputes: the tested line waits again for 23:00.
  EXPECT_EQ(show->timers[0].runState + 0, data::TimerWaiting);
}

TEST_F(TimerScreensTest, PreparedF7WithoutALineTodayAsksNothing) {
  startAt(10, 0, 0);
  h.keys({ui::fKey(7), ui::kKeyEsc});
  runWeeklyTimer(services, false);
  EXPECT_FALSE(h.sawShown("この行をテスト実行しますか"));
  EXPECT_TRUE(starts.programs.empty());
}

TEST_F(TimerScreensTest, ArmedKeysReRunTheLastLineAndAskBeforeLeaving) {
  startAt(10, 0, 0);
  show->timers[0].days = 0x7F;
  show->timers[0].startTime = data::kNoTime;
  show->timers[0].program = 3;
  // Started at arming; back from the run screen F10 and Esc are refused,
  // F5 runs the line again; then Esc with Yes.
  h.keys({ui::kKeyEsc, ui::fKey(10), ui::kKeyEnter, ui::kKeyEsc, ui::kKeyEnter, ui::fKey(5)});
  h.keys({ui::kKeyEsc, ui::kKeyEsc, 'y', ui::kKeyEnter});
  runWeeklyTimer(services, true);
  EXPECT_EQ(starts.programs, (std::vector<int>{3, 3}));
  EXPECT_EQ(starts.blackouts, 0);
  EXPECT_EQ(timer.timerArmed, 0);
}

TEST_F(TimerScreensTest, ArmedReRunWithNothingStartedDoesNothing) {
  startAt(10, 0, 0);
  h.keys({ui::fKey(5), ui::kKeyEsc, 'y', ui::kKeyEnter});
  runWeeklyTimer(services, true);
  EXPECT_TRUE(runScreenTimes.empty());
  EXPECT_TRUE(starts.programs.empty());
}

TEST_F(TimerScreensTest, AContactStartOpensTheRunScreen) {
  startAt(10, 0, 0);
  show->contacts[0] = {2, 0, 4, data::RunOnce, {}, 0, 0};
  bool marked = false;
  h.everyMoment([&](std::uint64_t ms) {
    if (!marked && ms >= 5000) {
      markContactTriggered(*show, 0);
      marked = true;
    }
  });
  h.key(ui::kKeyEsc, 8000);  // the run screen
  h.keys({'y', ui::kKeyEnter, ui::kKeyEsc});
  runWeeklyTimer(services, false);
  EXPECT_EQ(runScreenTimes, (std::vector<std::string>{"10:00:05"}));
}

// A day of the wall clock per second of virtual time: the run screen opened
// by Monday's start stays up and starts the line every day of the week.
TEST_F(TimerScreensTest, ADailyLineRunsAllWeekInsideTheRunScreen) {
  h.ticking = false;
  show->timers[0].days = 0x7F;
  show->timers[0].startTime = 20 * 36000;
  show->timers[0].program = 2;
  h.wallClockFrom([](std::uint64_t ms) {
    const int day = static_cast<int>(ms / 1000);
    const int step = static_cast<int>(ms % 1000) / 250;
    return step < 2 ? platform::CivilTime{2024, 1, 1 + day, 19, 59, 58 + step}
                    : platform::CivilTime{2024, 1, 1 + day, 20, 0, step - 2};
  });
  h.key(ui::kKeyEsc, 7100);
  h.keys({ui::kKeyEsc, 'y', ui::kKeyEnter});
  runWeeklyTimer(services, true);
  EXPECT_EQ(runScreenTimes.size(), 1u);
  EXPECT_EQ(starts.programs.size(), 7u);
}

}  // namespace
}  // namespace dimoria::control
