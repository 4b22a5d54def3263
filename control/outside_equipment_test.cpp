/*
 * Checks the exact bytes that cue lines put on the MIDI output and the serial ports, and the state
 * that decides whether anything is sent at all. Helpers build zeroed cue lines, and fire() hands
 * each one to the method for its type. The equipment then writes to a FIFO, a file,
 * pseudo-terminals or simulators, and the tests compare what arrived there. Each test probes
 * before it fires, because the probes open the devices and set the presence flags that later calls
 * depend on.
 */
#include "control/outside_equipment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/text/sjis.h"
#include "platform/devices/test_devices.h"
#include "platform/system/log.h"
#include "platform/system/log_capture.h"

namespace dimoria::control {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::SimMidiOut;
using platform::SimSerialPorts;

// One code for each of the eight port indices; the tests here open at most two ports, so the later
// entries only fill the array.
constexpr std::array<std::int16_t, 8> kDefaultCodes{10, 10, 10, 10, 10, 10, 10, 10};

// Copies by the string's length, so a zero byte inside a std::string survives; a plain literal
// would be cut at its first NUL during the conversion.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

data::CueLine blankLine(std::int16_t type) {
  data::CueLine line;
  // The whole record is zeroed, so a field that a test leaves unset is 0 and not stray memory that
  // might be refused or sent.
  std::memset(&line, 0, sizeof line);
  line.type = type;
  return line;
}

data::CueLine midiLine(std::uint8_t status, std::uint8_t channel, std::uint8_t d1,
                       std::uint8_t d2) {
  data::CueLine line = blankLine(data::CueMidi);
  // The status goes in without channel bits and the channel counts from 0: 0xC0 with channel 2 is
  // expected on the wire as 0xC2.
  line.body.midi.status = status;
  line.body.midi.channel = channel;
  line.body.midi.data1 = d1;
  line.body.midi.data2 = d2;
  return line;
}

// The time defaults to zero because STOP and PLAY carry none; LOCATE and DEFPLAY use all four
// fields.
data::CueLine mmcLine(std::int16_t type, std::uint8_t device, std::uint8_t h = 0,
                      std::uint8_t m = 0, std::uint8_t s = 0, std::uint8_t f = 0) {
  data::CueLine line = blankLine(type);
  line.body.mmc.deviceId = device;
  line.body.mmc.hours = h;
  line.body.mmc.minutes = m;
  line.body.mmc.seconds = s;
  line.body.mmc.frames = f;
  return line;
}

data::CueLine ldLine(std::int16_t type, std::uint8_t port, std::uint32_t frame = 0) {
  data::CueLine line = blankLine(type);
  line.body.ld.port = port;
  line.body.ld.frame = frame;
  return line;
}

data::CueLine serialLine(std::uint8_t port, const char* text, std::size_t length) {
  data::CueLine line = blankLine(data::CueSerialSend);
  line.body.serial.port = port;
  // The length is given apart from the text so that all 10 bytes of the field can be filled with
  // no NUL. It must not exceed 10; a shorter text is ended by the zeros blankLine left.
  std::memcpy(line.body.serial.message, text, length);
  return line;
}

// Fires a line the way the cue runner does, by its type.
void fire(OutsideEquipment& eq, const data::CueLine& line) {
  switch (line.type) {
    case data::CueMidi: eq.sendMidiCue(line); break;
    case data::CueMmcStop:
    case data::CueMmcPlay:
    case data::CueMmcLocate:
    case data::CueMmcDeferredPlay: eq.sendMmcCue(line); break;
    case data::CueLdStop:
    case data::CueLdPlay:
    case data::CueLdSearch: eq.sendLaserDiscCue(line); break;
    case data::CueSerialSend: eq.sendSerialTextCue(line); break;
    // Other types reach no method, so a test of how a method treats a foreign type has to call
    // that method directly.
    default: break;
  }
}

struct Fired {
  const char* what;
  data::CueLine line;
  // Empty when the line must send nothing.
  Bytes bytes;
};

// A fixture program of MIDI and MMC lines with the bytes each puts on the
// wire.
std::vector<Fired> midiProgram() {
  // The order matters: the MMC templates are patched in place and used again, so the closing
  // LOCATE with a zero time follows lines that carried other times. Hours are added to 0x60, so 1
  // gives 0x61 and 23 gives 0x77. The program change also carries 0x55 as second data byte, which
  // must not appear.
  return {
      {"program change, channel 3", midiLine(0xC0, 2, 5, 0x55), {0xC2, 0x05}},
      {"note off keeps its velocity", midiLine(0x80, 0, 0x3C, 0x40), {0x80, 0x3C, 0x40}},
      {"note on, channel 16", midiLine(0x90, 15, 0x3C, 0x7F), {0x9F, 0x3C, 0x7F}},
      {"control change", midiLine(0xB0, 1, 7, 100), {0xB1, 0x07, 0x64}},
      {"status 0 sends nothing", midiLine(0, 3, 1, 2), {}},
      {"DEFPLAY",
       mmcLine(data::CueMmcDeferredPlay, 0x10, 1, 2, 3, 4),
       {0xF0, 0x7F, 0x10, 0x06, 0x44, 0x06, 0x01, 0x61, 0x02, 0x03, 0x04, 0x00, 0x03, 0xF7}},
      {"LOCATE",
       mmcLine(data::CueMmcLocate, 0x7F, 23, 59, 58, 29),
       {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x77, 0x3B, 0x3A, 0x1D, 0x00, 0xF7}},
      {"STOP", mmcLine(data::CueMmcStop, 0x01), {0xF0, 0x7F, 0x01, 0x06, 0x01, 0xF7}},
      {"PLAY", mmcLine(data::CueMmcPlay, 0x00), {0xF0, 0x7F, 0x00, 0x06, 0x02, 0xF7}},
      {"LOCATE after DEFPLAY keeps no stale time",
       mmcLine(data::CueMmcLocate, 0x10),
       {0xF0, 0x7F, 0x10, 0x06, 0x44, 0x06, 0x01, 0x60, 0x00, 0x00, 0x00, 0x00, 0xF7}},
  };
}

platform::Config rawMidiConfig(const std::string& path) {
  platform::Config config;
  config.midi.kind = platform::MidiKind::Raw;
  config.midi.target = path;
  return config;
}

TEST(OutsideEquipmentMidi, FixtureProgramPutsItsBytesOnARawFifo) {
  platform::testing::TempDir dir;
  // The reader comes before the probe, since opening a FIFO for writing with no reader blocks, or
  // fails when opened non-blocking.
  platform::testing::FifoReader reader(dir.file("midi"));
  ASSERT_TRUE(reader.ok());
  auto eq = makeOutsideEquipment(rawMidiConfig(reader.path()));
  ASSERT_EQ(eq->probeMidi(), 1);
  for (const Fired& f : midiProgram()) {
    fire(*eq, f.line);
    // Reading after every line ties the bytes to the line that sent them, and shows that the
    // status 0 line leaves the FIFO empty.
    EXPECT_EQ(reader.readAvailable(), f.bytes) << f.what;
  }
  EXPECT_EQ(eq->midiPresent(), 1);
}

TEST(OutsideEquipmentMidi, FixtureProgramIsAppendedToARawFile) {
  platform::testing::TempDir dir;
  const std::string path = dir.file("midi.bin");
  { std::ofstream touch(path); }
  // Declared outside the inner block, so the comparison runs after the equipment has been shut
  // down and destroyed.
  Bytes expected;
  {
    auto eq = makeOutsideEquipment(rawMidiConfig(path));
    ASSERT_EQ(eq->probeMidi(), 1);
    for (const Fired& f : midiProgram()) {
      fire(*eq, f.line);
      expected.insert(expected.end(), f.bytes.begin(), f.bytes.end());
    }
    eq->shutDown();
    // Shut-down closes the output, so the flag falls back to 0 even though no byte was refused.
    EXPECT_EQ(eq->midiPresent(), 0);
  }
  EXPECT_EQ(platform::testing::readWholeFile(path), expected);
}

TEST(OutsideEquipmentMidi, OutOfRangeFieldsSendNothingAndStoredValuesOtherwise) {
  // Cases sit at or beyond the limits. Hours are added to 0x60, so 31 would give 0x7F, the last
  // value that fits, while 32 gives 0x80 and is refused. 160 gives 256, which is 0 in a byte, so
  // testing the sum after it was cut to a byte would miss it. Hours 24 and minutes 61 are no real
  // time, yet stay below 0x80 and go out as 0x78 and 0x3D.
  const Fired cases[] = {
      {"unknown status", midiLine(0xA0, 0, 1, 2), {}},
      {"pitch bend is not offered", midiLine(0xE0, 0, 1, 2), {}},
      {"system status", midiLine(0xF0, 15, 1, 2), {}},
      {"status with channel bits", midiLine(0x93, 0, 1, 2), {}},
      {"channel 16", midiLine(0x90, 16, 1, 2), {}},
      {"channel 255", midiLine(0xC0, 255, 1, 2), {}},
      {"data1 128", midiLine(0x90, 0, 128, 2), {}},
      {"data2 255", midiLine(0xB0, 0, 7, 255), {}},
      {"program change ignores data2", midiLine(0xC0, 0, 127, 255), {0xC0, 0x7F}},
      {"device ID 128", mmcLine(data::CueMmcStop, 0x80), {}},
      {"device ID 255", mmcLine(data::CueMmcLocate, 0xFF, 1, 2, 3, 4), {}},
      {"hours 32", mmcLine(data::CueMmcDeferredPlay, 1, 32), {}},
      {"hours 160 (would wrap to 00)", mmcLine(data::CueMmcLocate, 1, 160), {}},
      {"minutes 200", mmcLine(data::CueMmcLocate, 1, 0, 200), {}},
      {"frames 128", mmcLine(data::CueMmcLocate, 1, 0, 0, 0, 128), {}},
      {"hours 24 go out as stored",
       mmcLine(data::CueMmcLocate, 1, 24, 61, 0, 30),
       {0xF0, 0x7F, 0x01, 0x06, 0x44, 0x06, 0x01, 0x78, 0x3D, 0x00, 0x1E, 0x00, 0xF7}},
  };
  for (const Fired& c : cases) {
    // Each case gets new equipment, so out.bytes holds that case's bytes alone.
    auto sim = std::make_unique<SimMidiOut>();
    SimMidiOut& out = *sim;
    OutsideEquipment eq(std::move(sim), std::make_unique<SimSerialPorts>());
    ASSERT_EQ(eq.probeMidi(), 1);
    fire(eq, c.line);
    EXPECT_EQ(out.bytes, c.bytes) << c.what;
    // A refused cue is not a failed output: midiPresent must stay 1, or one bad line would silence
    // the rest of the show.
    EXPECT_EQ(eq.midiPresent(), 1) << c.what;
  }
}

TEST(OutsideEquipmentMidi, CallsForTheWrongTypeOrAnEmptyMessageSendNothing) {
  auto sim = std::make_unique<SimMidiOut>();
  SimMidiOut& out = *sim;
  OutsideEquipment eq(std::move(sim), std::make_unique<SimSerialPorts>());
  eq.probeMidi();
  data::CueLine notMidi = midiLine(0x90, 0, 1, 2);
  // Only the type is changed; the body is still a valid note, so the type alone must stop it.
  notMidi.type = data::CueScene;
  eq.sendMidiCue(notMidi);
  eq.sendMmcCue(ldLine(data::CueLdPlay, 0));
  // The count is 0, so the 0xF0 behind it must not be sent.
  const std::uint8_t empty[] = {0, 0xF0};
  eq.midiSendMessage(empty);
  eq.midiSendMessage(nullptr);
  EXPECT_TRUE(out.bytes.empty());
  // The count covers two bytes; 0x99 lies beyond it and must stay off the wire.
  const std::uint8_t two[] = {2, 0xC0, 0x01, 0x99};
  eq.midiSendMessage(two);
  EXPECT_EQ(out.bytes, (Bytes{0xC0, 0x01}));
}

TEST(OutsideEquipmentMidi, FirstRefusedByteGivesUpTheOutputForTheRun) {
  auto sim = std::make_unique<SimMidiOut>();
  SimMidiOut& out = *sim;
  out.acceptLimit = 4;  // takes one note and the status of the next
  OutsideEquipment eq(std::move(sim), std::make_unique<SimSerialPorts>());
  ASSERT_EQ(eq.probeMidi(), 1);
  fire(eq, midiLine(0x90, 0, 0x3C, 0x7F));
  // Three bytes of the first note and this note's 0x90 use up the limit of 4. 0x3E is the fifth
  // byte offered and is refused; 0x7F is then not offered at all, which leaves the count at 5.
  fire(eq, midiLine(0x90, 0, 0x3E, 0x7F));
  EXPECT_EQ(eq.midiPresent(), 0);
  EXPECT_EQ(out.offered, 5u);  // the refused byte was the last one offered
  out.acceptLimit = SIZE_MAX;  // even an output that recovers stays unused
  for (const Fired& f : midiProgram()) fire(eq, f.line);
  EXPECT_EQ(out.offered, 5u);
  EXPECT_EQ(out.bytes, (Bytes{0x90, 0x3C, 0x7F, 0x90}));
}

TEST(OutsideEquipmentMidi, StalledFifoReaderClearsMidiPresentAndNothingBlocksAfter) {
  platform::testing::TempDir dir;
  platform::testing::FifoReader reader(dir.file("midi"));
  ASSERT_TRUE(reader.ok());
  // A small pipe fills quickly: 4096 bytes hold 1365 whole notes of 3 bytes and one byte more.
  reader.shrinkBuffer(4096);
  auto eq = makeOutsideEquipment(rawMidiConfig(reader.path()));
  ASSERT_EQ(eq->probeMidi(), 1);
  platform::LogCapture log;
  // The log is opened after the probe, so the lines taken below come from the sending alone.
  platform::openLog(log.path());
  const data::CueLine note = midiLine(0x90, 0, 0x3C, 0x7F);
  int fired = 0;
  // The cap ends the loop should the output never give up; the check after it then fails.
  while (eq->midiPresent() == 1 && fired < 200000) {
    fire(*eq, note);
    ++fired;
  }
  EXPECT_EQ(eq->midiPresent(), 0);
  // One more note after giving up must not add a second log line.
  fire(*eq, note);
  const std::vector<std::string> lines = log.take(1000);
  platform::closeLog();
  ASSERT_EQ(lines.size(), 1u);  // given up once, not for every later byte
  EXPECT_NE(lines[0].find("MIDI output gave up"), std::string::npos) << lines[0];
  // What reached the reader is the start of the stream, byte for byte.
  const Bytes got = reader.readAvailable();
  ASSERT_FALSE(got.empty());
  // At least one byte of the last note was refused, so fewer than 3 bytes per fired note arrived.
  EXPECT_LT(got.size(), static_cast<std::size_t>(fired) * 3);
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The last note may be cut short, so the stream is compared byte by byte against the repeating
    // pattern and not in whole notes.
    ASSERT_EQ(got[i], (Bytes{0x90, 0x3C, 0x7F})[i % 3]) << i;
  }
  // Later cues are skipped without waiting: 200 of them would take at least
  // 10 s if each still waited out the 50 ms.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    fire(*eq, note);
    fire(*eq, mmcLine(data::CueMmcStop, 1));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The read above emptied the pipe, so there was room again; the silence comes from midiPresent,
  // not from a full pipe.
  EXPECT_TRUE(reader.readAvailable().empty());
}

// ---- serial -------------------------------------------------------------------------

struct TwoPorts {
  // The pairs are declared before eq and members are destroyed in reverse order, so the equipment
  // goes first, while both terminals still exist.
  platform::testing::PtyPair first;
  platform::testing::PtyPair second;
  std::unique_ptr<OutsideEquipment> eq;

  explicit TwoPorts(std::array<std::int16_t, 8> codes = kDefaultCodes) {
    platform::Config config;
    config.serial.ports = {first.path(), second.path()};
    eq = makeOutsideEquipment(config);
    // The probe runs before the set-up, as at start-up.
    eq->probeSerial();
    eq->setUpSerialPorts(codes);
  }
  void expectQuiet(const char* what) {
    // Silence can only be judged by waiting: each port gets 40 ms for a byte to turn up.
    EXPECT_TRUE(first.read(std::chrono::milliseconds(40)).empty()) << what;
    EXPECT_TRUE(second.read(std::chrono::milliseconds(40)).empty()) << what;
  }
};

TEST(OutsideEquipmentSerial, LaserDiscSearchGoesToItsPortOnly) {
  TwoPorts ports;
  ASSERT_TRUE(ports.first.ok() && ports.second.ok());
  ASSERT_EQ(ports.eq->serialPortCount(), 2);
  fire(*ports.eq, ldLine(data::CueLdSearch, 1, 1234));
  const Bytes got = ports.second.read();
  // The frame is padded to seven digits. 9 characters before it, 7 digits, "SE" and the return
  // make the 19 bytes.
  EXPECT_EQ(got, bytesOf("0VD SA FR0001234SE\r"));
  EXPECT_EQ(got.size(), 19u);
  EXPECT_TRUE(ports.first.read(std::chrono::milliseconds(40)).empty());
  EXPECT_EQ(ports.eq->ldUsed(1), 1);
  // The mark is kept per port index, so a search on index 1 leaves index 0 alone.
  EXPECT_EQ(ports.eq->ldUsed(0), 0);

  fire(*ports.eq, ldLine(data::CueLdStop, 0));
  EXPECT_EQ(ports.first.read(), bytesOf("SA\r"));
  // The largest frame that fits seven digits.
  fire(*ports.eq, ldLine(data::CueLdSearch, 0, 9999999));
  EXPECT_EQ(ports.first.read(), bytesOf("0VD SA FR9999999SE\r"));
  fire(*ports.eq, ldLine(data::CueLdSearch, 0, 0));
  EXPECT_EQ(ports.first.read(), bytesOf("0VD SA FR0000000SE\r"));
}

TEST(OutsideEquipmentSerial, SerialTextEndsWithReturnAndEmptyTextIsOneZeroByte) {
  TwoPorts ports;
  ASSERT_TRUE(ports.first.ok() && ports.second.ok());
  fire(*ports.eq, serialLine(0, "", 0));
  // An empty text is not a lone return: the single byte sent is the NUL itself.
  EXPECT_EQ(ports.first.read(), (Bytes{0x00}));
  fire(*ports.eq, serialLine(1, "PLAY 12", 7));
  EXPECT_EQ(ports.second.read(), bytesOf("PLAY 12\r"));
  // Ten bytes with no NUL: the text stops at the end of the field.
  fire(*ports.eq, serialLine(0, "0123456789", 10));
  EXPECT_EQ(ports.first.read(), bytesOf("0123456789\r"));
  ports.expectQuiet("after the texts");
}

TEST(OutsideEquipmentSerial, BlackoutStopsTheLaserDiscOnTheFirstPortOnce) {
  TwoPorts ports;
  ASSERT_TRUE(ports.first.ok() && ports.second.ok());
  // The play marks ldUsed[0], without which the blackout would send nothing.
  fire(*ports.eq, ldLine(data::CueLdPlay, 0));
  EXPECT_EQ(ports.first.read(), bytesOf("PL 1VD\r"));
  ports.eq->stopLaserDiscForBlackout();
  EXPECT_EQ(ports.first.read(), bytesOf("SA\r"));
  EXPECT_EQ(ports.eq->ldUsed(0), 0);
  // The first blackout cleared the mark, so this one has nothing to stop.
  ports.eq->stopLaserDiscForBlackout();
  ports.expectQuiet("second blackout");

  fire(*ports.eq, ldLine(data::CueLdPlay, 1));
  EXPECT_EQ(ports.second.read(), bytesOf("PL 1VD\r"));
  ports.eq->stopLaserDiscForBlackout();
  ports.expectQuiet("blackout after a play on the second port");
  EXPECT_EQ(ports.eq->ldUsed(1), 1);  // neither tested nor cleared
}

TEST(OutsideEquipmentSerial, LineSpeedComesFromTheBaudCodes) {
  TwoPorts ports({13, 7, 10, 10, 10, 10, 10, 10});
  ASSERT_TRUE(ports.first.ok() && ports.second.ok());
  // Code 13 gives 19200 and code 7 gives 1200; two different speeds show that each port takes the
  // code at its own index.
  EXPECT_EQ(ports.first.outputBaud(), 19200);
  EXPECT_EQ(ports.second.outputBaud(), 1200);
  EXPECT_TRUE(ports.first.isRaw8N1());
  // On leaving the system settings the ports are set up again.
  data::SystemSettings settings;
  std::memset(&settings, 0, sizeof settings);
  const std::int16_t codes[8] = {9, 99, 10, 10, 10, 10, 10, 10};
  std::memcpy(settings.baudCodes, codes, sizeof codes);
  // Bit 1 stands for port index 1; code 9 on index 0 is known, so bit 0 stays clear.
  EXPECT_EQ(ports.eq->setUpSerialPorts(settings), 0b10u);  // code 99 is unknown
  EXPECT_EQ(ports.first.outputBaud(), 2400);
  // An unknown code still sets the line, moving it from 1200 to 9600 instead of leaving the
  // earlier speed.
  EXPECT_EQ(ports.second.outputBaud(), 9600);
}

TEST(OutsideEquipmentSerial, AMissingDeviceKeepsItsPlaceAndTheOthersTheirs) {
  platform::testing::PtyPair second;
  ASSERT_TRUE(second.ok());
  platform::Config config;
  config.serial.ports = {"/nonexistent/ttyUSB0", second.path()};
  auto eq = makeOutsideEquipment(config);
  // The count includes the device that did not open. If it were dropped, the second port would
  // move to index 0 and receive the first one's cues and speed.
  ASSERT_EQ(eq->probeSerial(), 2);
  EXPECT_EQ(eq->serialPortsOpen(), 1);
  EXPECT_EQ(eq->serialPortId(0), 1);
  EXPECT_EQ(eq->serialPortId(1), 2);
  // Port 2 runs at its own line speed, not port 1's.
  eq->setUpSerialPorts(std::array<std::int16_t, 8>{13, 7, 10, 10, 10, 10, 10, 10});
  EXPECT_EQ(second.outputBaud(), 1200);
  // A cue for port 1 goes nowhere; one for port 2 reaches its device.
  fire(*eq, serialLine(0, "FIRST", 5));
  EXPECT_TRUE(second.read(std::chrono::milliseconds(60)).empty());
  fire(*eq, serialLine(1, "SECOND", 6));
  EXPECT_EQ(second.read(), bytesOf("SECOND\r"));
  // The start-up text counts the port that opened.
  const auto texts = serialProbeTexts(eq->serialPresent(), eq->serialPortsOpen());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "1" + platform::sjis("ﾎﾟｰﾄ"));
  eq->shutDown();
}

TEST(OutsideEquipmentSerial, PulledAdapterMidShowDropsTheBytes) {
  TwoPorts ports;
  ASSERT_TRUE(ports.first.ok() && ports.second.ok());
  // From here on the first port's device is gone. The two cues, the blackout and the shut-down
  // must all return, and the second port must go on working.
  ports.first.hangUp();
  fire(*ports.eq, ldLine(data::CueLdPlay, 0));
  fire(*ports.eq, serialLine(0, "X", 1));
  ports.eq->stopLaserDiscForBlackout();
  fire(*ports.eq, serialLine(1, "STILL", 5));
  EXPECT_EQ(ports.second.read(), bytesOf("STILL\r"));
  ports.eq->shutDown();
}

TEST(OutsideEquipmentSerial, PortIndexBeyondThePortsFoundGoesToNoPort) {
  auto sim = std::make_unique<SimSerialPorts>();
  SimSerialPorts& serial = *sim;
  // The identifiers differ from the indices and from index + 1, so a mix-up between index and
  // identifier would show.
  serial.portIds = {3, 5};
  OutsideEquipment eq(std::make_unique<SimMidiOut>(), std::move(sim));
  ASSERT_EQ(eq.probeSerial(), 2);
  fire(eq, ldLine(data::CueLdPlay, 1));
  EXPECT_EQ(serial.sent(5), bytesOf("PL 1VD\r"));
  fire(eq, ldLine(data::CueLdStop, 2));
  // Index 200 lies beyond the ports and beyond the eight ldUsed entries, so it must be kept from
  // writing past the array.
  fire(eq, ldLine(data::CueLdStop, 200));
  fire(eq, serialLine(7, "A", 1));
  fire(eq, serialLine(255, "", 0));
  // The simulator files bytes under the identifier they were sent to. Identifier 0 collects, in
  // order, the two stops, "A" with its return and the zero byte of the empty text.
  EXPECT_EQ(serial.sent(0), bytesOf(std::string("SA\rSA\rA\r") + '\0'));
  // Index 2 has an entry and is marked, although no port stands behind it.
  EXPECT_EQ(eq.ldUsed(2), 1);
  EXPECT_EQ(eq.serialPortId(200), 0);
  // A frame beyond seven digits is not sent and marks nothing.
  fire(eq, ldLine(data::CueLdSearch, 0, 10000000));
  // Read as a signed number this frame would be -1 and pass a check of the upper limit alone.
  fire(eq, ldLine(data::CueLdSearch, 0, 0xFFFFFFFFu));
  EXPECT_TRUE(serial.sent(3).empty());
  // Index 0 is a real port, so only the refused frames can have kept the mark clear.
  EXPECT_EQ(eq.ldUsed(0), 0);
}

TEST(OutsideEquipmentSerial, SetUpAndShutDownCallSequences) {
  auto sim = std::make_unique<SimSerialPorts>();
  SimSerialPorts& serial = *sim;
  serial.portIds = {1, 2};
  OutsideEquipment eq(std::make_unique<SimMidiOut>(), std::move(sim));
  eq.probeSerial();
  // Only the first two codes are used, one for each port found.
  eq.setUpSerialPorts(std::array<std::int16_t, 8>{12, 7, 0, 0, 0, 0, 0, 0});
  eq.shutDown();
  // The first pair of calls is the probe; the second shows the set-up looking for the ports again.
  // Each port is then finished before the next begins, in set-up as in shut-down, and the last
  // call is the serialPresent that follows the closing.
  const std::vector<std::string> expected{
      "serialPresent",        "serialListPorts",  "serialPresent",    "serialListPorts",
      "serialSetLine 1 12 3", "serialSetupA 1 3", "serialSetupB 1 0", "serialSetupC 1",
      "serialSetLine 2 7 3",  "serialSetupA 2 3", "serialSetupB 2 0", "serialSetupC 2",
      "serialShutA 1 2",      "serialShutB 1",    "serialShutA 2 2",  "serialShutB 2",
      "serialPresent"};
  EXPECT_EQ(serial.calls, expected);
}

// ---- nothing there ------------------------------------------------------------------------

std::string joined(const std::vector<ProbeText>& texts) {
  // The colours are lost here, so tests check them on the separate pieces.
  std::string s;
  for (const ProbeText& t : texts) s += t.text;
  return s;
}

TEST(OutsideEquipmentProbe, NothingConfiguredSaysNoneTwiceAndCuesDoNothing) {
  // An empty configuration still yields a usable object; every call below must work without a
  // device.
  auto eq = makeOutsideEquipment(platform::Config{});
  EXPECT_EQ(eq->probeMidi(), 0);
  EXPECT_EQ(eq->probeSerial(), 0);
  eq->setUpSerialPorts(kDefaultCodes);
  const auto midi = midiProbeTexts(eq->midiPresent());
  const auto serial = serialProbeTexts(eq->serialPresent(), eq->serialPortCount());
  EXPECT_EQ(joined(midi), platform::sjis("MIDIｲﾝﾀｰﾌｪｲｽ:無し"));
  EXPECT_EQ(joined(serial), platform::sjis("  RS-232ｲﾝﾀｰﾌｪｲｽ:無し"));
  EXPECT_EQ(midi.back().colour, 5);
  EXPECT_EQ(serial.back().colour, 5);
  for (const Fired& f : midiProgram()) fire(*eq, f.line);
  fire(*eq, ldLine(data::CueLdPlay, 0));
  fire(*eq, serialLine(0, "", 0));
  eq->stopLaserDiscForBlackout();
  eq->shutDown();
  EXPECT_EQ(eq->midiPresent(), 0);
  EXPECT_EQ(eq->serialPortCount(), 0);
}

TEST(OutsideEquipmentProbe, AbsentDevicesAreNeverTouched) {
  auto midiSim = std::make_unique<SimMidiOut>();
  SimMidiOut& midi = *midiSim;
  midi.present = false;
  auto serialSim = std::make_unique<SimSerialPorts>();
  SimSerialPorts& serial = *serialSim;
  // Ports count as there only when the result is above 0, so a negative answer has to act like
  // none.
  serial.present = -1;
  OutsideEquipment eq(std::move(midiSim), std::move(serialSim));
  EXPECT_EQ(eq.probeMidi(), 0);
  EXPECT_EQ(eq.probeSerial(), 0);
  eq.setUpSerialPorts(kDefaultCodes);
  for (const Fired& f : midiProgram()) fire(eq, f.line);
  fire(eq, ldLine(data::CueLdPlay, 0));
  // The play before this went to index 0, yet the blackout must send no "SA" because no port was
  // found; the last check would show it after the play.
  eq.stopLaserDiscForBlackout();
  eq.shutDown();
  // Not one byte was even offered: midiPresent is tested before the output is tried.
  EXPECT_EQ(midi.offered, 0u);
  // No port was listed, set up or closed; the one send went to no port.
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"serialPresent", "serialPresent"}));
  EXPECT_EQ(serial.sent(0), bytesOf("PL 1VD\r"));
}

TEST(OutsideEquipmentProbe, TextsForPresentDevices) {
  const auto midi = midiProbeTexts(1);
  EXPECT_EQ(joined(midi), platform::sjis("MIDIｲﾝﾀｰﾌｪｲｽ:ＯＫ"));
  EXPECT_EQ(midi.back().colour, 14);
  const auto serial = serialProbeTexts(1, 2);
  // A present interface gives label, port count and "ＯＫ" as three pieces, the count in the middle.
  ASSERT_EQ(serial.size(), 3u);
  EXPECT_EQ(serial[1].text, platform::sjis("2ﾎﾟｰﾄ"));
  EXPECT_EQ(serial[2].text, platform::sjis("ＯＫ"));
  EXPECT_EQ(serial[2].colour, 14);
  // A driver with no port that opens still counts as present.
  EXPECT_EQ(joined(serialProbeTexts(1, 0)), platform::sjis("  RS-232ｲﾝﾀｰﾌｪｲｽ:0ﾎﾟｰﾄＯＫ"));
}

}  // namespace
}  // namespace dimoria::control
