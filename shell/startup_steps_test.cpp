/*
 * Drives the start-up decisions with scripted answers and load results instead of an operator and
 * real files. Dialogs logs boxes, beeps and screen calls in one list, so the tests can check their
 * order as well as the outcome. The shut-down sequence is tested apart, with two threads.
 */
#include "shell/startup_steps.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <thread>

#include "platform/text/sjis.h"

namespace dimoria::shell {
namespace {

// The hooks from make() capture this, so the Dialogs object must outlive them and stay where it
// is.
struct Dialogs {
  std::deque<bool> answers;
  std::vector<std::string> log;
  StartupDialogs make() {
    return {[this](const std::string& t1, const std::string& t2, int mode) {
              log.push_back(std::to_string(mode) + ":" + t1 + "|" + t2);
              // Only questions use up an answer. When the answers run out, a question gets no.
              if (mode != 1) return true;
              const bool a = !answers.empty() && answers.front();
              if (!answers.empty()) answers.pop_front();
              return a;
            },
            [this] { log.push_back("save"); }, [this] { log.push_back("restore"); },
            [this] { log.push_back("beepError"); }, [this] { log.push_back("beepOk"); }};
  }
};

TEST(StartupSteps, BoardProbe) {
  Dialogs d;
  EXPECT_TRUE(acceptBoardProbe(true, d.make()));
  EXPECT_TRUE(d.log.empty());
  // One answer for each of the next two calls.
  d.answers = {true, false};
  EXPECT_TRUE(acceptBoardProbe(false, d.make()));
  EXPECT_FALSE(acceptBoardProbe(false, d.make()));
  EXPECT_EQ(d.log[0], "beepError");
}

TEST(StartupSteps, DataLoadQuestions) {
  // An empty loads at the end proves that loadAll ran as often as listed: once when a question is
  // declined, twice after initialising.
  struct Case {
    std::deque<bool> loads;  // results of successive loadAll calls
    std::deque<bool> answers;
    LoadResult result;
    int initialised;
  } cases[] = {
      {{true}, {}, LoadResult::Loaded, 0},
      {{false}, {false}, LoadResult::Refused, 0},
      {{false}, {true, false}, LoadResult::PartlyLoaded, 0},
      {{false, true}, {true, true}, LoadResult::Loaded, 1},
      {{false, false}, {true, true}, LoadResult::Refused, 1},
  };
  for (const auto& c : cases) {
    Dialogs d;
    d.answers = c.answers;
    auto loads = c.loads;
    int initialised = 0;
    const LoadResult r = loadOrInitialise(
        [&] {
          const bool ok = loads.front();
          loads.pop_front();
          return ok;
        },
        [&] { ++initialised; }, d.make());
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(initialised, c.initialised);
    EXPECT_TRUE(loads.empty());
  }
}

TEST(StartupSteps, InitialisingShowsItsNoticesInOrder) {
  Dialogs d;
  d.answers = {true, true};
  bool first = true;
  // exchange returns true once and false afterwards, so the first load fails and the second
  // succeeds.
  loadOrInitialise([&] { return !std::exchange(first, false); }, [&] { d.log.push_back("init"); },
                   d.make());
  const std::vector<std::string> expected = {
      "beepError",
      "1:" + platform::sjis("データファイルが読み込めません！") + "|" +
          platform::sjis("初期化していいですか ?"),
      "1:" + platform::sjis("全てのデータを消去・初期化します") + "|" +
          platform::sjis("ほんとうにいいですか ?"),
      "save",
      "2:" + platform::sjis("全てのデータが初期化中です...") + "|",
      "init",
      "restore",
      "beepOk",
      "0:|" + platform::sjis("全てのデータが初期化されました"),
  };
  EXPECT_EQ(d.log, expected);
}

TEST(StartupSteps, ShutdownRunsInReverseExactlyOnce) {
  ShutdownSequence sequence;
  std::vector<int> order;
  sequence.add([&] { order.push_back(1); });
  sequence.add([&] { order.push_back(2); });
  sequence.add([&] { order.push_back(3); });
  // Either thread may run the steps; the other waits on the mutex, so order needs no lock of its
  // own. The call after join finds the work done.
  std::thread other([&] { sequence.run(); });
  sequence.run();
  other.join();
  sequence.run();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace dimoria::shell
