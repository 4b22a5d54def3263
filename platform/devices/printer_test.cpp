/*
 * Checks `LpPrinter` against FIFOs and plain files in place of a real device, and the choice made
 * by `makePrinter`. The FIFO tests play the device's part: a reader that appears, vanishes or
 * stops reading decides what `status()` answers and when queued bytes arrive. The port's status
 * lines are tested through `statusFromPort` alone, with no device.
 */
#include "platform/devices/printer.h"

#include <gtest/gtest.h>
#include <linux/lp.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/devices/test_devices.h"

namespace dimoria::platform {
namespace {

std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The select bit is not asked for, so 0x80 alone counts as ready.
bool ready(std::uint8_t status) {
  return (status & kPrinterNotBusy) &&
         !(status & (kPrinterTimeOut | kPrinterIoError | kPrinterOutOfPaper));
}

TEST(LpPrinterTest, PortStatusLinesBecomeTheBiosStatusByte) {
  struct Case {
    const char* what;
    int port;
    std::uint8_t bios;
  } cases[] = {
      {"idle, selected, no error", LP_PBUSY | LP_PSELECD | LP_PERRORP,
       kPrinterNotBusy | kPrinterSelected},
      {"busy", LP_PSELECD | LP_PERRORP, kPrinterSelected},
      {"paper out raises the error line too", LP_PBUSY | LP_POUTPA,
       kPrinterNotBusy | kPrinterOutOfPaper | kPrinterIoError},
      {"error line low", LP_PBUSY | LP_PSELECD,
       kPrinterNotBusy | kPrinterSelected | kPrinterIoError},
      {"acknowledge is not a status", LP_PBUSY | LP_PACK | LP_PERRORP, kPrinterNotBusy},
  };
  for (const Case& c : cases) EXPECT_EQ(LpPrinter::statusFromPort(c.port), c.bios) << c.what;
}

TEST(LpPrinterTest, AFifoReadByTheTestReceivesExactlyTheBytes) {
  testing::TempDir dir;
  const std::string unread = dir.file("unread");
  ASSERT_TRUE(testing::makeFifo(unread));
  // Nobody reading: the device cannot be opened, an I/O error.
  EXPECT_EQ(LpPrinter(unread).status(), kPrinterIoError);

  const std::string path = dir.file("lp");
  testing::FifoReader reader(path);
  LpPrinter printer(path);
  ASSERT_TRUE(reader.ok());
  EXPECT_TRUE(ready(printer.status()));
  // Form feed, bare line feeds and bytes above 0x7F show that nothing is translated on the way.
  const std::string report = "Patch List\r\n\x0c\r\n\n\x82\xa0";
  printer.write(report);
  EXPECT_EQ(text(reader.readAvailable()), report);
}

TEST(LpPrinterTest, BytesForAReaderThatWentAwayWaitForTheNextOne) {
  testing::TempDir dir;
  const std::string path = dir.file("lp");
  // Made before any reader exists, which works because the path is opened only at the first
  // `status()` or `write()`.
  LpPrinter printer(path);
  {
    testing::FifoReader first(path);
    EXPECT_TRUE(ready(printer.status()));
    printer.write("one\r\n");
    EXPECT_EQ(text(first.readAvailable()), "one\r\n");
  }
  // The reader's FIFO is gone with it: nothing to write to.
  printer.write("two\r\n");
  EXPECT_EQ(printer.status(), kPrinterIoError);
  testing::FifoReader second(path);
  // This call reopens the path and delivers the queued "two", so it reaches the second reader
  // ahead of "three".
  EXPECT_TRUE(ready(printer.status()));
  printer.write("three\r\n");
  EXPECT_EQ(text(second.readAvailable()), "two\r\nthree\r\n");
}

TEST(LpPrinterTest, AFullDeviceIsATimeOutUntilItTakesTheRest) {
  testing::TempDir dir;
  const std::string path = dir.file("lp");
  testing::FifoReader reader(path);
  reader.shrinkBuffer(4096);
  LpPrinter printer(path);
  ASSERT_TRUE(ready(printer.status()));
  // 12288 bytes against a pipe asked to hold 4096: part of them must stay queued while nobody
  // reads.
  const std::string big(3 * 4096, 'x');
  printer.write(big);
  EXPECT_EQ(printer.status(), kPrinterTimeOut);
  std::string got = text(reader.readAvailable());
  // Each round lets `status()` push more into the space the last read freed; the limit of ten ends
  // the loop if bytes stop coming.
  for (int i = 0; i < 10 && got.size() < big.size(); ++i) {
    printer.status();
    got += text(reader.readAvailable());
  }
  EXPECT_EQ(got, big);
  EXPECT_TRUE(ready(printer.status()));
}

TEST(LpPrinterTest, AFileStandsInForThePrinterAndIsAppendedTo) {
  testing::TempDir dir;
  const std::string path = dir.file("printed.txt");
  // The file has to exist first, as the printer opens its path without creating it.
  std::ofstream(path) << "before\n";
  LpPrinter printer(path);
  EXPECT_TRUE(ready(printer.status()));
  printer.write("a\r\n");
  printer.write("b\r\n");
  EXPECT_EQ(text(testing::readWholeFile(path)), "before\na\r\nb\r\n");
}

TEST(MakePrinterTest, ConfigChoosesThePrinter) {
  Config::Printer none;
  EXPECT_FALSE(makePrinter(none)->status() & kPrinterNotBusy);
  testing::TempDir dir;
  Config::Printer device{PrinterKind::Device, dir.file("out")};
  std::ofstream(device.target).flush();
  EXPECT_NE(dynamic_cast<LpPrinter*>(makePrinter(device).get()), nullptr);
}

}  // namespace
}  // namespace dimoria::platform
