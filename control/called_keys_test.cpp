// Called run and the grand master on the run screen, key by key on the
// headless terminal, against the engine's frames.
#include "control/called_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "control/run_screen.h"
#include "control/screen_harness.h"
#include "data/cue_line.h"
#include "engine/output_stage.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::control {
namespace {

using ui::fKey;
using ui::kKeyBackspace;
using ui::kKeyEnter;
using ui::kKeyEsc;
using ui::kKeySpace;

// Zeroing the whole struct leaves no stray bytes in the unused body fields. Start times are in
// tenths of a second: 25 is 2.5 s.
data::CueLine line(std::int32_t start, int type) {
  data::CueLine l;
  std::memset(&l, 0, sizeof l);
  l.type = static_cast<std::int16_t>(type);
  l.startTime = start;
  return l;
}
// The cross time is in ticks of 20 ms, so 25 fades for half a second. The third slot stays empty.
data::CueLine scene(std::int32_t start, int a, int b, int cross, char curve = 'N') {
  data::CueLine l = line(start, data::CueScene);
  l.body.scene = {static_cast<std::uint16_t>(cross), curve, static_cast<std::int16_t>(a),
                  static_cast<std::int16_t>(b),      -1,    {0, 0}};
  return l;
}
// Serves both chase line types; a fade-out line passes -1 as its chase. The number is an index
// from 0, and the three times are in ticks.
data::CueLine chase(std::int32_t start, int type, int number, int fade, int step, int cross) {
  data::CueLine l = line(start, type);
  l.body.chase = {static_cast<std::uint16_t>(fade),
                  'N',
                  static_cast<std::int16_t>(number),
                  static_cast<std::uint16_t>(step),
                  static_cast<std::uint16_t>(cross),
                  'C',
                  {0}};
  return l;
}

// The seven cues of program 1 (cue numbers 1 to 7) and their times in ms.
const std::vector<int> kCueMs = {1000, 2500, 4000, 5000, 6500, 8000, 9000};

// Builds a one-program show and scripts a visit to the run screen. Keys and checks are queued
// first, and run() then plays them in virtual time, so variables captured by the checks must
// outlive run().
struct Fixture {
  ScreenHarness h;
  Fixture() {
    // Scene slot s: channel s at 30 s + 40.
    for (int s = 1; s <= 8; ++s) {
      // Distinct levels show which slot is lit: channel 1 reads 70 and channel 4 reads 160.
      h.scene(s, s, {{s, 30 * s + 40}});
    }
    // The chase alternates between slots 7 and 8, which no scene line uses, so its channels cannot
    // be mistaken for a scene's.
    h.show->chases[0].stepCount = 2;
    for (auto& step : h.show->chases[0].steps) step = -1;
    h.show->chases[0].steps[0] = 7;
    h.show->chases[0].steps[1] = 8;
    h.show->store.loadProgram(0, 0);
    auto& lines = h.show->cueBuffer.halves[0].lines;
    const data::CueLine program[] = {
        scene(10, 1, -1, 25),
        scene(25, 2, 3, 50, 'S'),
        chase(40, data::CueChase, 0, 25, 10, 5),
        scene(50, 4, -1, 0),
        chase(65, data::CueChaseFadeOut, -1, 25, 0, 0),
        scene(80, 5, 6, 40, 'A'),
        scene(90, -1, -1, 50),
    };
    for (std::size_t k = 0; k < std::size(program); ++k) lines[k] = program[k];
    h.show->store.storeProgram(0);
    data::setDefaultCueNumbers(h.show->cueNumbers, 0);
    // Shows the bare line index in the cue rows, so a test can tell which line the screen
    // displays.
    h.services.cueLine = [](int, int l) {
      return ui::TextPieces{{l < 0 ? "none" : "line" + std::to_string(l)}};
    };
  }
  void run() { runInternalClock(h.services, kEntryFromMenu); }
  // Keys and checks timed from the previous key, as the terminal times keys.
  std::uint64_t due = 0;
  void key(std::uint16_t word, int delayMs = 100) {
    // After a finished run the terminal's clock may be past the last key's time, so a second
    // script starts from the later of the two.
    due = std::max(due, h.terminal.nowMs()) + static_cast<std::uint64_t>(delayMs);
    h.key(word, delayMs);
  }
  void keys(std::initializer_list<std::uint16_t> words) {
    for (auto w : words) key(w);
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) key(static_cast<std::uint8_t>(*c), 50);
  }
  // A check does not move `due`: the next key is still timed from the previous key, however late
  // the check runs.
  void at(std::uint64_t afterMs, std::function<void()> check) {
    h.at(std::max(due, h.terminal.nowMs()) + afterMs, std::move(check));
  }
  data::Level out(int channel) {
    // The gate is held while the level is read, since the frame is shared with the engine.
    platform::GateHold hold(h.show->gate);
    return h.engine->frame[channel];
  }
  // Samples channels 0 to 9 of the frame right after the ticks from
  // `fromMs` to `toMs` (multiples of 20: virtual time stops at each tick).
  void sample(std::map<std::uint64_t, std::vector<int>>& into, std::uint64_t fromMs,
              std::uint64_t toMs) {
    for (std::uint64_t t = fromMs; t <= toMs; t += 20) {
      // `t` is captured by value because the loop has ended by the time the check runs; `into` is
      // filled through its reference.
      h.at(t, [this, &into, t] {
        std::vector<int> v;
        for (int c = 0; c < 10; ++c) v.push_back(out(c));
        into[t] = v;
      });
    }
  }
  // Esc asks to leave, and y with Enter confirms. An open entry would swallow the Esc, so scripts
  // close theirs first.
  void leaveRunning(int delayMs = 100) {
    key(kKeyEsc, delayMs);
    key('y');
    key(kKeyEnter);
  }
  // The window's message line.
  std::string message() const { return h.row(22); }
};

TEST(CalledKeys, GoAtTheCueTimesGivesTheTimedRunsFrames) {
  // F5 is read between two ticks (110 ms); each cue's GO comes between the
  // tick after which the timed run's pass fires that cue and the next.
  std::map<std::uint64_t, std::vector<int>> timed, called;
  {
    Fixture f;
    f.key(fKey(5), 110);
    f.sample(timed, 120, 11000);
    // The delay counts from F5 at 110 ms, which puts Esc at 11500 ms. The called script below
    // arrives at the same moment.
    f.leaveRunning(11500 - 110);
    f.run();
  }
  {
    Fixture f;
    // F3 at 60 ms and F5 50 ms later put the start at 110 ms, as in the timed script.
    f.key(fKey(3), 60);
    f.key(fKey(5), 50);
    int previous = 0;
    for (int ms : kCueMs) {
      // Key delays are relative, so the absolute cue times become gaps: 1000, then 1500, then 1500
      // and so on.
      f.key(kKeySpace, ms - previous);
      previous = ms;
    }
    f.sample(called, 120, 11000);
    f.leaveRunning(11500 - 110 - previous);
    f.run();
  }
  ASSERT_EQ(timed.size(), called.size());
  for (const auto& [t, levels] : timed) {
    ASSERT_EQ(called[t], levels) << "at " << t << " ms";
  }
  // The run lit every channel on the way.
  EXPECT_EQ(timed.at(2000)[1], 70);
  EXPECT_EQ(timed.at(5500)[4], 160);
  EXPECT_EQ(timed.at(11000), std::vector<int>(10, 0));
}

TEST(CalledKeys, F3SwitchesAndTheRowsFollowTheGos) {
  Fixture f;
  std::string label, row, cueRows, atEnd;
  f.key(fKey(3));
  f.key(fKey(5));
  // Enter sits between the two Spaces to show that it also works as GO while no entry is open.
  f.keys({kKeySpace, kKeyEnter, kKeySpace});  // cues 1, 2, 3
  f.at(50, [&] {
    label = f.h.text(47, 5, 4);
    row = f.h.text(40, 7, 8);
    cueRows = f.h.text(16, 2, 5) + "|" + f.h.text(16, 3, 5);
  });
  for (int k = 0; k < 5; ++k) f.key(kKeySpace, 100);  // cues 4 to 7, one too many
  f.at(50, [&] { atEnd = f.message(); });
  f.leaveRunning(200);
  f.run();
  EXPECT_EQ(label, platform::sjis("手動"));
  EXPECT_EQ(row.substr(0, 5), "  1: ") << row;
  EXPECT_NE(row.find(platform::sjis("手")), std::string::npos) << row;
  EXPECT_EQ(cueRows, "line2|line3");  // fired last, fired by the next GO
  EXPECT_NE(atEnd.find(platform::sjis("最後のｷｭｰです")), std::string::npos) << atEnd;
  // The called state belongs to the runner and outlives the visit to the screen.
  EXPECT_TRUE(f.h.services.runner.called(0));
}

TEST(CalledKeys, BackFadesToThePreviousCueOverTheBackTime) {
  Fixture f;
  f.h.config.run.backTime = 0.4;  // 20 ticks
  int afterGo = -1, afterGo2 = -1, midway = -1, back2 = -1, back3 = -1, refired = -1;
  std::string refused;
  f.key(fKey(3));
  f.key(fKey(5));
  f.key(kKeySpace);       // cue 1: channel 1
  f.key(kKeySpace, 800);  // cue 2: channels 2 and 3 over 1 s
  // Cue 2 crosses in 50 ticks, one second, so at 1500 ms its levels have settled.
  f.at(1500, [&] {
    afterGo = f.out(1);
    afterGo2 = f.out(2);
  });
  f.key(kKeyBackspace, 1600);
  // About half of the 400 ms back time has passed, so channel 2 must lie strictly between 100 and
  // 0.
  f.at(210, [&] { midway = f.out(2); });
  f.at(500, [&] {
    back2 = f.out(2);
    back3 = f.out(1);
  });
  f.key(kKeyBackspace, 600);  // no cue before cue 1
  f.at(100, [&] { refused = f.message(); });
  // BACK left cue 2 as the next cue. Its own fade applies again, not the 0.4 s back time, hence
  // the wait of 1300 ms.
  f.key(kKeySpace, 300);  // cue 2 again with its own 1 s
  f.at(1300, [&] { refired = f.out(2); });
  f.leaveRunning(1500);
  f.run();
  EXPECT_EQ(afterGo, 0);  // cue 2's look keeps nothing of cue 1's scene
  EXPECT_EQ(afterGo2, 100);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 100);
  EXPECT_EQ(back2, 0);
  EXPECT_EQ(back3, 70);
  EXPECT_NE(refused.find(platform::sjis("前のｷｭｰがありません")), std::string::npos) << refused;
  EXPECT_EQ(refired, 100);
}

TEST(CalledKeys, TypedCueNumberAndEnterGoesToThatCue) {
  Fixture f;
  int four = -1, five = -1;
  std::string entry, refused;
  f.key(fKey(3));
  f.key(fKey(5));
  f.type("4");
  f.at(20, [&] { entry = f.message(); });
  f.key(kKeyEnter);
  // Cue 4 has a cross time of 0, so channel 4 is at full scene level soon after Enter.
  f.at(200, [&] { four = f.out(4); });
  f.type("9");  // no cue 9
  f.key(kKeyEnter);
  f.at(30, [&] { refused = f.message(); });
  f.type("12");
  f.key(kKeyBackspace);  // "1", then Esc: nothing fires
  f.key(kKeyEsc);
  f.key(kKeySpace, 200);  // GO after cue 4 is cue 5
  f.at(100, [&] { five = f.h.engine->players[0].currentLine; });
  f.leaveRunning(300);
  f.run();
  EXPECT_NE(entry.find(platform::sjis("ｷｭｰ番号: 4_")), std::string::npos) << entry;
  EXPECT_EQ(four, 160);
  EXPECT_NE(refused.find(platform::sjis("範囲外です")), std::string::npos) << refused;
  EXPECT_EQ(five, 4);
}

TEST(CalledKeys, DigitsAndSpaceDoNothingInTimedRun) {
  Fixture f;
  f.key(fKey(5));
  f.keys({kKeySpace, '4', kKeyEnter, kKeyBackspace});
  // Starts at -2 so that a check that did not run cannot pass for the expected -1.
  int current = -2;
  f.at(50, [&] { current = f.h.engine->players[0].currentLine; });
  f.leaveRunning(100);
  f.run();
  EXPECT_EQ(current, -1);  // 0.5 s in: nothing fired early
}

TEST(CalledKeys, F9SetsTheGrandMaster) {
  Fixture f;
  int half = -1, refusedLevel = -1;
  std::string shown, refused;
  f.key(fKey(3));
  f.key(fKey(5));
  f.key(kKeySpace);  // channel 1 at 70
  // The 800 ms let cue 1's half-second fade finish, so the master acts on a steady 70.
  f.key(fKey(9), 800);
  f.type("50");
  f.key(kKeyEnter);
  f.at(100, [&] {
    half = f.out(1);
    shown = f.h.text(53, 5, 7);
  });
  f.key(fKey(9), 200);
  // Three digits fit the entry, so 150 gets as far as the range check on Enter and is refused
  // there.
  f.type("150");
  f.key(kKeyEnter);
  f.at(100, [&] {
    refused = f.message();
    refusedLevel = f.h.engine->grandMaster.load();
  });
  f.key(fKey(9), 200);
  f.type("7");
  f.key(kKeyEsc);  // closes the entry, not the screen
  f.leaveRunning(200);
  f.run();
  EXPECT_EQ(half, 35);
  EXPECT_EQ(shown, "GM: 50%");
  EXPECT_NE(refused.find(platform::sjis("範囲外です")), std::string::npos) << refused;
  // The refused entry leaves the level of the earlier 50%, which is 128.
  EXPECT_EQ(refusedLevel, 128);
  EXPECT_EQ(f.h.engine->grandMaster.load(), 128);
  // No scripted key is left over, so the screen did not close before the final Enter.
  EXPECT_EQ(f.h.terminal.keysLeft(), 0u);
}

TEST(CalledKeys, CallsFromOutsideActOnlyWhileTheScreenIsOpen) {
  Fixture f;
  RemoteCalls& calls = f.h.services.memory.get<RemoteCalls>();
  // Lets a post interrupt the terminal's key wait, so the call is carried out without a key press.
  calls.wake = [&f] { f.h.terminal.wake(); };
  EXPECT_FALSE(calls.post({RemoteCall::Go, 0, 0}));
  int afterGo = -1, afterGoTo = -1, afterBack = -1;
  f.h.services.runner.setCalled(0, true);
  f.key(fKey(5));
  f.h.at(300, [&] { calls.post({RemoteCall::Go, 0, 0}); });
  f.h.at(400, [&] { afterGo = f.h.engine->players[0].currentLine; });
  f.h.at(500, [&] { calls.post({RemoteCall::GoTo, 0, 60}); });
  f.h.at(600, [&] { afterGoTo = f.h.engine->players[0].currentLine; });
  f.h.at(700, [&] { calls.post({RemoteCall::Back, 0, 0}); });
  f.h.at(800, [&] { afterBack = f.h.engine->players[0].currentLine; });
  f.leaveRunning(1000);
  f.run();
  EXPECT_EQ(afterGo, 0);
  EXPECT_EQ(afterGoTo, 5);
  EXPECT_EQ(afterBack, 4);
  EXPECT_FALSE(calls.post({RemoteCall::Go, 0, 0}));
  EXPECT_FALSE(calls.post({RemoteCall::Go, 16, 0}));
}

TEST(CalledKeys, TheShowFilesStayByteForByte) {
  Fixture f;
  f.h.saveAll();
  f.key(fKey(5));
  f.leaveRunning(300);
  f.run();  // a timed visit writes the settings as a visit does
  const char* kFiles[] = {"DMRDATA.ENV", "DMRDATA.SCN", "DMRDATA.CHS", "DMRDATA.CUE",
                          "DMRDATA.CUX", "DMRDATA.TPR", "DMRDATA.DIN", "DMRDATA.ATR",
                          "DMRDATA.PAT", "DMRDATA.LMT"};
  // The reference bytes are taken after the timed visit, so the settings it writes do not count as
  // a change made by called run.
  std::map<std::string, std::string> before;
  for (const char* name : kFiles) before[name] = f.h.fileBytes(name);
  f.key(fKey(3));
  f.key(fKey(5));
  // Goes through GO, BACK, GO to cue 5 and a master of 40%, ending with a GO to cue 6.
  f.keys({kKeySpace, kKeySpace, kKeyBackspace, '5', kKeyEnter, fKey(9), '4', '0', kKeyEnter,
          kKeySpace});
  f.leaveRunning(300);
  f.run();
  for (const char* name : kFiles) {
    // A file that could not be read might look empty both times and compare equal.
    EXPECT_FALSE(before[name].empty()) << name;
    EXPECT_EQ(f.h.fileBytes(name), before[name]) << name;
  }
}

}  // namespace
}  // namespace dimoria::control
