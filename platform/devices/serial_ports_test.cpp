#include "platform/devices/serial_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/devices/test_devices.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

namespace dimoria::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(SerialPorts, ListsEveryPortByItsPlaceInTheTableOpenOrNot) {
  testing::PtyPair a;
  testing::PtyPair b;
  ASSERT_TRUE(a.ok() && b.ok());
  TermiosSerialPorts ports({"/nonexistent/ttyUSB0", a.path(), b.path()});
  EXPECT_GT(ports.serialPresent(), 0);
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 3);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 3);
  // The missing device is a port that is not present; writes to it go
  // nowhere, never to another port.
  EXPECT_FALSE(ports.serialPortOpen(1));
  EXPECT_TRUE(ports.serialPortOpen(2));
  EXPECT_TRUE(ports.serialPortOpen(3));
  EXPECT_FALSE(ports.serialPortOpen(0));
  const std::uint8_t text[] = {'X', '\r'};
  ports.serialWrite(1, text, 2);
  EXPECT_TRUE(a.read(std::chrono::milliseconds(30)).empty());
  EXPECT_TRUE(b.read(std::chrono::milliseconds(30)).empty());
  // A smaller table takes the first ones.
  std::int16_t one[1] = {};
  EXPECT_EQ(ports.serialListPorts(one, 1), 1);
  EXPECT_EQ(one[0], 1);

  EXPECT_LT(TermiosSerialPorts({}).serialPresent(), 0);
  std::vector<std::string> many(12, a.path());
  TermiosSerialPorts tooMany(many);
  std::int16_t all[8] = {};
  EXPECT_EQ(tooMany.serialListPorts(all, 8), 8);
}

TEST(SerialPorts, SetsTheLineSpeedOfEachBaudCode) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TermiosSerialPorts ports({pty.path()});
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 1);
  struct Case {
    int code;
    int baud;
    bool known;
  };
  for (const Case& c :
       {Case{7, 1200, true}, Case{9, 2400, true}, Case{10, 4800, true}, Case{12, 9600, true},
        Case{13, 19200, true}, Case{8, 9600, false}, Case{0, 9600, false}, Case{-1, 9600, false}}) {
    EXPECT_EQ(ports.serialSetLine(ids[0], c.code, 3), c.known) << c.code;
    EXPECT_EQ(pty.outputBaud(), c.baud) << c.code;
    EXPECT_TRUE(pty.isRaw8N1()) << c.code;
  }
  EXPECT_FALSE(ports.serialSetLine(0, 10, 3));  // no such port
  EXPECT_FALSE(ports.serialSetLine(9, 10, 3));
}

TEST(SerialPorts, WritesBytesVerbatimAndOnlyToTheNamedPort) {
  testing::PtyPair a;
  testing::PtyPair b;
  ASSERT_TRUE(a.ok() && b.ok());
  TermiosSerialPorts ports({a.path(), b.path()});
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 2);
  for (int i = 0; i < 2; ++i) ports.serialSetLine(ids[i], 10, 3);
  const std::string text = "PL 1VD\r\n";
  ports.serialWrite(ids[1], reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  ports.serialPutByte(ids[1], 0x00);
  EXPECT_EQ(b.read(), bytesOf(text + std::string(1, '\0')));
  EXPECT_TRUE(a.read(std::chrono::milliseconds(50)).empty());
  // Identifier 0 and unknown identifiers name no port.
  ports.serialPutByte(0, 0x41);
  ports.serialPutByte(-3, 0x41);
  ports.serialPutByte(42, 0x41);
  EXPECT_TRUE(a.read(std::chrono::milliseconds(50)).empty());
  EXPECT_TRUE(b.read(std::chrono::milliseconds(50)).empty());
}

TEST(SerialPorts, PulledAdapterDropsBytesUntilItIsBackAndListed) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The port is configured by a name of its own, which goes with the
  // adapter: the pty's number may be given to another pty at once.
  testing::TempDir dir;
  const std::string path = dir.file("ttyUSB0");
  std::filesystem::create_symlink(pty.path(), path);
  TermiosSerialPorts ports({path});
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 1);
  pty.hangUp();
  std::filesystem::remove(path);
  LogCapture log;
  openLog(log.path());
  const std::uint8_t sa[] = {'S', 'A', '\r'};
  ports.serialWrite(ids[0], sa, 3);  // EIO: dropped, the port is closed
  EXPECT_FALSE(ports.isOpen(ids[0]));
  ports.serialWrite(ids[0], sa, 3);
  const std::vector<std::string> lines = log.take(1000);
  closeLog();
  ASSERT_EQ(lines.size(), 1u);  // once, when it went
  EXPECT_NE(lines[0].find("serial port 1 (" + path + ") went away"), std::string::npos) << lines[0];
  ports.serialShutA(ids[0], 2);
  ports.serialShutB(ids[0]);
  // The device is gone: listing keeps its place, but it stays closed.
  EXPECT_EQ(ports.serialListPorts(ids, 8), 1);
  EXPECT_FALSE(ports.serialPortOpen(ids[0]));
}

TEST(SerialPorts, PortNobodyReadsNeverHoldsTheCallerLong) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TermiosSerialPorts ports({pty.path()});
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 1);
  ports.serialSetLine(ids[0], 13, 3);
  // The far end reads nothing, so the queue fills and later writes time out
  // and drop their bytes; a blocking write would hang here for good.
  const std::vector<std::uint8_t> block(4096, 'x');
  auto longest = std::chrono::steady_clock::duration::zero();
  int calls = 0;
  for (int waited = 0; calls < 64 && waited < 3; ++calls) {
    const auto start = std::chrono::steady_clock::now();
    ports.serialWrite(ids[0], block.data(), block.size());
    const auto took = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, took);
    if (took >= kSerialReadyWait - std::chrono::milliseconds(5)) ++waited;
  }
  EXPECT_LT(longest, std::chrono::seconds(1));
  EXPECT_TRUE(ports.isOpen(ids[0]));  // a full queue is not a lost port
  const std::vector<std::uint8_t> got = pty.read();
  EXPECT_FALSE(got.empty());
  EXPECT_LT(got.size(), static_cast<std::size_t>(calls) * block.size());
}

TEST(SerialPorts, ShutDownClosesThePort) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TermiosSerialPorts ports({pty.path()});
  std::int16_t ids[8] = {};
  ASSERT_EQ(ports.serialListPorts(ids, 8), 1);
  ports.serialSetLine(ids[0], 13, 3);
  ports.serialSetupA(ids[0], 3);
  ports.serialSetupB(ids[0], 0);
  ports.serialSetupC(ids[0]);
  const std::uint8_t sa[] = {'S', 'A', '\r'};
  ports.serialWrite(ids[0], sa, 3);
  // Read before the shut-down: its output flush may discard what the pty
  // master has not taken yet, which depends on timing.
  EXPECT_EQ(pty.read(), (Bytes{'S', 'A', '\r'}));
  ports.serialShutA(ids[0], 2);
  ports.serialShutB(ids[0]);
  EXPECT_FALSE(ports.isOpen(ids[0]));
}

}  // namespace
}  // namespace dimoria::platform
