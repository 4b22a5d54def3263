#include "platform/devices/midi_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "platform/devices/test_devices.h"

namespace dimoria::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Feeds `in` through the framer and lists the messages it completes.
std::vector<Bytes> frame(const Bytes& in) {
  std::vector<Bytes> out;
  Bytes pending;
  for (std::uint8_t b : in) {
    if (gatherMidiMessage(pending, b)) out.push_back(pending);
  }
  return out;
}

TEST(MidiFraming, SplitsByteStreamsIntoWholeMessages) {
  struct Case {
    const char* what;
    Bytes in;
    std::vector<Bytes> out;
  };
  const Case cases[] = {
      {"note on, three bytes", {0x90, 0x3C, 0x7F}, {{0x90, 0x3C, 0x7F}}},
      {"program change, two bytes",
       {0xC2, 0x05, 0x90, 0x01, 0x02},
       {{0xC2, 0x05}, {0x90, 0x01, 0x02}}},
      {"channel pressure, two bytes", {0xD0, 0x40}, {{0xD0, 0x40}}},
      {"MMC STOP", {0xF0, 0x7F, 0x10, 0x06, 0x01, 0xF7}, {{0xF0, 0x7F, 0x10, 0x06, 0x01, 0xF7}}},
      {"stray data bytes are dropped", {0x05, 0x06, 0xB0, 0x07, 0x64}, {{0xB0, 0x07, 0x64}}},
      {"a status byte abandons an unfinished message",
       {0x90, 0x3C, 0x80, 0x3C, 0x00},
       {{0x80, 0x3C, 0x00}}},
      {"a data byte after a finished message is dropped", {0xC0, 0x01, 0x02}, {{0xC0, 0x01}}},
      {"F7 without F0 is dropped", {0xF7, 0xF6}, {{0xF6}}},
      {"real-time bytes are left to the caller", {0x90, 0xF8, 0x3C, 0x7F}, {{0x90, 0x3C, 0x7F}}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame(c.in), c.out) << c.what;
}

TEST(MidiFraming, EndlessSysExIsAbandoned) {
  // Built whole, not by insert: GCC 12 at -O3 warns falsely on an insert
  // into a one-byte vector.
  Bytes in(5002, 0x01);
  in.front() = 0xF0;
  in.back() = 0xF7;
  EXPECT_TRUE(frame(in).empty());
}

TEST(RawMidiOut, WritesBytesToAFileAndIsNeverCreated) {
  testing::TempDir dir;
  const std::string path = dir.file("midi.bin");
  RawMidiOut missing(path);
  EXPECT_FALSE(missing.open());  // the path must exist
  { std::ofstream touch(path); }
  RawMidiOut out(path);
  ASSERT_TRUE(out.open());
  for (std::uint8_t b : {0x90, 0x3C, 0x7F}) EXPECT_TRUE(out.sendByte(b, kMidiReadyWait));
  out.close();
  EXPECT_EQ(testing::readWholeFile(path), (Bytes{0x90, 0x3C, 0x7F}));
  EXPECT_FALSE(out.sendByte(0x80, kMidiReadyWait));  // closed
}

TEST(RawMidiOut, OpensOnlyWhatCanTakeBytes) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::makeFifo(dir.file("nobody")));
  EXPECT_FALSE(RawMidiOut(dir.file("nobody")).open());  // a FIFO nobody reads
  EXPECT_FALSE(RawMidiOut(dir.path()).open());          // a directory
  EXPECT_FALSE(RawMidiOut("").open());
  testing::FifoReader reader(dir.file("read"));
  ASSERT_TRUE(reader.ok());
  EXPECT_TRUE(RawMidiOut(dir.file("read")).open());
}

TEST(RawMidiOut, StalledReaderTimesOutAndVanishedReaderIsNoSignal) {
  testing::TempDir dir;
  auto reader = std::make_unique<testing::FifoReader>(dir.file("fifo"));
  ASSERT_TRUE(reader->ok());
  reader->shrinkBuffer(4096);
  RawMidiOut out(dir.file("fifo"));
  ASSERT_TRUE(out.open());
  std::size_t accepted = 0;
  while (accepted < 1'000'000 && out.sendByte(0x01, milliseconds(20))) ++accepted;
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, 1'000'000u);
  EXPECT_EQ(reader->readAvailable().size(), accepted);
  // The reader goes away: the write answers EPIPE and SIGPIPE does not end
  // the test program.
  reader.reset();
  EXPECT_FALSE(out.sendByte(0x01, milliseconds(20)));
}

TEST(AlsaMidiOut, NoSuchPortIsNoInterface) {
  // Without a sequencer (usual on build machines) or with one that has no
  // port of this name, the probe reports none.
  AlsaMidiOut out("no port is called this 7f3a9c");
  EXPECT_FALSE(out.open());
  EXPECT_FALSE(out.sendByte(0x90, kMidiReadyWait));
}

TEST(MakeMidiOut, NoneGivesAnOutputThatNeverOpens) {
  Config::Midi none;
  EXPECT_FALSE(makeMidiOut(none)->open());
  testing::TempDir dir;
  { std::ofstream touch(dir.file("m")); }
  Config::Midi raw{MidiKind::Raw, dir.file("m")};
  EXPECT_TRUE(makeMidiOut(raw)->open());
}

}  // namespace
}  // namespace dimoria::platform
