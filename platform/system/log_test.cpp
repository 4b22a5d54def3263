#include "platform/system/log.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/system/log_capture.h"

namespace dimoria::platform {
namespace {

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { closeLog(); }
  LogCapture capture;
};

TEST_F(LogTest, NothingIsSentBeforeTheLogIsOpenedOrAfterItIsClosed) {
  ASSERT_FALSE(capture.path().empty());
  logNotice("before");
  openLog(capture.path());
  EXPECT_TRUE(logOpen());
  logNotice("while open");
  closeLog();
  EXPECT_FALSE(logOpen());
  logNotice("after");
  const auto lines = capture.take(1000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("while open"), std::string::npos);
}

TEST_F(LogTest, EachLevelGoesWithItsSyslogPriorityNameAndPid) {
  ASSERT_FALSE(capture.path().empty());
  openLog(capture.path());
  const std::string tail = "dimoria[" + std::to_string(::getpid()) + "]: ";
  const struct {
    LogLevel level;
    const char* priority;  // facility user (8) plus the severity
  } cases[] = {{LogLevel::Error, "<11>"},
               {LogLevel::Warning, "<12>"},
               {LogLevel::Notice, "<13>"},
               {LogLevel::Info, "<14>"}};
  for (const auto& c : cases) {
    logMessage(c.level, "text");
    const auto lines = capture.take(1000);
    ASSERT_EQ(lines.size(), 1u) << c.priority;
    EXPECT_EQ(lines[0], std::string(c.priority) + tail + "text");
  }
}

TEST_F(LogTest, ControlCharactersCannotStartAForgedLine) {
  ASSERT_FALSE(capture.path().empty());
  openLog(capture.path());
  logError("save failed: /show/a\nb\r\x1b[2J");
  const auto lines = capture.take(1000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("save failed: /show/a?b??[2J"), std::string::npos) << lines[0];
}

TEST_F(LogTest, AMissingSocketLosesTheMessageWithoutHarm) {
  openLog("/nonexistent-dimoria-dir/log");
  logNotice("nowhere");  // must neither block nor fail
  EXPECT_TRUE(logOpen());
}

}  // namespace
}  // namespace dimoria::platform
