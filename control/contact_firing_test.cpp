/*
 * Checks which contact is picked, what firing it does and in what order. RecordingActions stands
 * in for the cue runner and logs calls as strings, so a test can compare the whole sequence, while
 * Fixture holds a fresh show and counts beeps. Inputs are marked with markContactTriggered, as the
 * scan would, and then fired by index.
 */
#include "control/contact_firing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dimoria::control {
namespace {

// Records the calls in order.
struct RecordingActions : ContactActions {
  std::vector<std::string> calls;
  void setRunRange(int p, std::int16_t top, std::int16_t end, std::int16_t mode) override {
    calls.push_back("range " + std::to_string(p) + " " + std::to_string(top) + " " +
                    std::to_string(end) + " " + std::to_string(mode));
  }
  void startRun(int p) override { calls.push_back("start " + std::to_string(p)); }
  void stopAllCues() override { calls.push_back("stopAll"); }
  void blackoutAll() override { calls.push_back("blackout"); }
  void setTriggersArmed(bool armed) override { calls.push_back(armed ? "arm" : "disarm"); }
  // No valid program equals -1, so nothing is in called run until a test sets this.
  int calledProgram = -1;
  bool called(int p) override { return p == calledProgram; }
  void go(int p) override { calls.push_back("go " + std::to_string(p)); }
};

struct Fixture {
  std::unique_ptr<data::Show> show = std::make_unique<data::Show>();
  int beeps = 0;
  Fixture() {
    // Program 0 is a valid number, so entries left at 0 would start it. With -1 a contact has no
    // program until a test gives it one.
    for (auto& c : show->contacts) c.program = -1;
  }
  int first() {
    return firstTriggered(*show, [this] { ++beeps; });
  }
};

TEST(ContactFiring, FirstTriggeredIsTheLowestAndBeepsOnlyWhenFound) {
  Fixture f;
  EXPECT_EQ(f.first(), -1);
  EXPECT_EQ(f.beeps, 0);
  markContactTriggered(*f.show, 20);
  // Marked after 20 but found first: the scan goes by index, not by order of marking.
  markContactTriggered(*f.show, 3);
  EXPECT_EQ(f.first(), 3);
  EXPECT_EQ(f.beeps, 1);
}

TEST(ContactFiring, TwoInputsInOneTickFireOnConsecutivePasses) {
  Fixture f;
  f.show->contacts[4].program = 1;
  f.show->contacts[9].program = 6;
  markContactTriggered(*f.show, 9);
  markContactTriggered(*f.show, 4);
  RecordingActions actions;
  std::vector<int> fired;
  // Pass 0 finds 4 and clears it, pass 1 finds 9, and pass 2 finds nothing. Without the clear in
  // fireContact, entry 4 would be found on every pass.
  for (int pass = 0; pass < 3; ++pass) {
    const int i = f.first();
    if (i >= 0 && fireContact(*f.show, actions, i) == 1) fired.push_back(i);
  }
  EXPECT_EQ(fired, (std::vector<int>{4, 9}));
  const std::int16_t state4 = f.show->contacts[4].triggerState;
  const std::int16_t state9 = f.show->contacts[9].triggerState;
  EXPECT_EQ(state4, 0);
  EXPECT_EQ(state9, 0);
}

TEST(ContactFiring, StartsTheProgramWithTheEntrysRange) {
  Fixture f;
  auto& entry = f.show->contacts[0];
  entry.program = 2;
  entry.topLine = 3;
  entry.endLine = 7;
  entry.mode = data::RunRepeat;
  markContactTriggered(*f.show, 0);
  RecordingActions actions;
  EXPECT_EQ(fireContact(*f.show, actions, 0), 1);
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"disarm", "range 2 3 7 1", "start 2", "arm"}));
}

TEST(ContactFiring, SoloWithoutProgramBlacksOutAndStartsNothing) {
  Fixture f;
  f.show->contacts[5].flags = data::kFlagSolo;
  markContactTriggered(*f.show, 5);
  RecordingActions actions;
  EXPECT_EQ(fireContact(*f.show, actions, 5), 0);
  // The blackout comes before the disarm, and the triggers are disarmed and re-armed even though
  // no program starts.
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"stopAll", "blackout", "disarm", "arm"}));
  EXPECT_EQ(f.first(), -1);
}

TEST(ContactFiring, DamagedEntriesStartNothing) {
  Fixture f;
  // 16 is one past the last valid program and -7 lies below the first, so both ends of the range
  // check are covered.
  f.show->contacts[1].program = 16;
  f.show->contacts[2].program = -7;
  RecordingActions actions;
  EXPECT_EQ(fireContact(*f.show, actions, 1), 0);
  EXPECT_EQ(fireContact(*f.show, actions, 2), 0);
  // Indexes 32 and -1 return before any action, unlike a bad program number, which still disarms,
  // clears and re-arms.
  EXPECT_EQ(fireContact(*f.show, actions, 32), 0);
  EXPECT_EQ(fireContact(*f.show, actions, -1), 0);
  for (const auto& call : actions.calls) EXPECT_EQ(call.rfind("start", 0), std::string::npos);
  markContactTriggered(*f.show, 32);  // out of range: ignored
  EXPECT_EQ(f.first(), -1);
}

TEST(ContactFiring, ClearTriggers) {
  Fixture f;
  for (int i = 0; i < 32; ++i) markContactTriggered(*f.show, i);
  clearContactTriggers(*f.show);
  EXPECT_EQ(f.first(), -1);
}

TEST(ContactFiring, AContactOfACalledProgramIsItsGo) {
  Fixture f;
  f.show->contacts[2].program = 5;
  f.show->contacts[2].topLine = 3;
  f.show->contacts[2].flags = data::kFlagSolo;  // no blackout in the middle of a called show
  markContactTriggered(*f.show, 2);
  RecordingActions actions;
  actions.calledProgram = 5;
  EXPECT_EQ(fireContact(*f.show, actions, 2), 1);
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"disarm", "go 5", "arm"}));
  EXPECT_EQ(std::int16_t{f.show->contacts[2].triggerState}, 0);
  // A timed program on another contact still starts with its range.
  actions.calls.clear();
  f.show->contacts[3].program = 6;
  // Contact 3 was never marked: fireContact acts on the index it is given and does not look at
  // triggerState.
  EXPECT_EQ(fireContact(*f.show, actions, 3), 1);
  // Entry 0 of the log is the disarm, so the range is entry 1. Contact 3 has no solo flag, which
  // would have put two calls ahead of it.
  EXPECT_EQ(actions.calls[1], "range 6 0 0 0");
}

}  // namespace
}  // namespace dimoria::control
