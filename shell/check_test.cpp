/*
 * Pins the text that describeConfig gives for chosen configurations. Each test builds a Config in
 * memory, changes the fields it is about and picks lines by position: the DMX output and input
 * come first, the other services follow from index 2, and the timecode source is second from the
 * end. A service line added or moved therefore shifts what these tests look at.
 */
#include "shell/check.h"

#include <gtest/gtest.h>

namespace dimoria::shell {
namespace {

using platform::Config;

// The DMX lines of a configuration that differs from the defaults in `edit`.
template <typename Edit>
std::pair<std::string, std::string> dmxLines(Edit edit) {
  // Each call edits a new default Config, so one case's changes cannot reach the next.
  Config config;
  edit(config);
  const std::vector<std::string> lines = describeConfig(config);
  // at() throws on a result with fewer than two lines, so the test fails instead of reading past
  // the end.
  return {lines.at(0), lines.at(1)};
}

TEST(Check, TransportsWithTheirUniversesDestinationsAndPorts) {
  struct Case {
    const char* what;
    std::function<void(Config&)> edit;
    const char* output;
    const char* input;
  } cases[] = {
      {"defaults", [](Config&) {}, "dmx output: virtual (nothing is sent)", "dmx input: none"},
      {"sacn unicast and multicast",
       [](Config& c) {
         c.dmx.output = platform::DmxOutput::Sacn;
         c.dmx.input = platform::DmxInput::Sacn;
         // The multicast group ends in the universe's high and low bytes: 258 is 1 * 256 + 2,
         // which gives 239.255.1.2. A number above 255 is needed to show that both bytes are used.
         c.sacn.universe = 258;
         c.sacn.inputUniverse = 2;
         c.sacn.priority = 150;
         c.sacn.destinations = {"127.0.0.2", "127.0.0.3"};
         c.sacn.multicast = true;
       },
       "dmx output: sACN (E1.31) universe 258, priority 150, to 127.0.0.2:5568, 127.0.0.3:5568 "
       "and the multicast group 239.255.1.2:5568",
       "dmx input: sACN (E1.31) universe 2, UDP port 5568 on every interface, joining "
       "239.255.0.2"},
      {"sacn without destinations",
       [](Config& c) {
         c.dmx.output = platform::DmxOutput::Sacn;
         c.sacn.destinations.clear();
       },
       "dmx output: sACN (E1.31) universe 1, priority 100, to the multicast group "
       "239.255.0.1:5568",
       "dmx input: none"},
      {"art-net",
       [](Config& c) {
         c.dmx.output = platform::DmxOutput::Artnet;
         c.dmx.input = platform::DmxInput::Artnet;
         // The three parts are read from the hex digits: 0x123 is 291, split into net 1, sub-net 2
         // and universe 3.
         c.artnet.universe = 0x123;
         c.artnet.inputUniverse = 1;
         // An empty list has to be reported as the broadcast address, not as a blank.
         c.artnet.destinations.clear();
       },
       "dmx output: Art-Net port-address 291 (net 1, sub-net 2, universe 3), to the broadcast "
       "address, port 6454",
       "dmx input: Art-Net port-address 1 (net 0, sub-net 0, universe 1), UDP port 6454 on every "
       "interface"},
      {"ola",
       [](Config& c) {
         c.dmx.output = platform::DmxOutput::Ola;
         c.dmx.input = platform::DmxInput::Ola;
         c.ola.outputUniverse = 7;
         // This is above 2147483647, so it would print wrongly if the number passed through a
         // signed 32-bit integer.
         c.ola.inputUniverse = 4000000000u;
       },
       "dmx output: OLA universe 7, through olad at 127.0.0.1:9010",
       "dmx input: OLA universe 4000000000, through olad at 127.0.0.1:9010"},
  };
  for (const auto& c : cases) {
    const auto [output, input] = dmxLines(c.edit);
    EXPECT_EQ(output, c.output) << c.what;
    EXPECT_EQ(input, c.input) << c.what;
  }
}

TEST(Check, OutsideEquipmentLines) {
  Config config;
  config.contacts.source = platform::ContactSourceKind::Osc;
  config.contacts.oscPort = 9100;
  config.midi.kind = platform::MidiKind::Raw;
  config.midi.target = "/dev/snd/midiC1D0";
  // Each port gets a line of its own, numbered from 1, so the total number of lines depends on the
  // configuration.
  config.serial.ports = {"/dev/ttyUSB0", "/dev/ttyS1"};
  config.printer.kind = platform::PrinterKind::Cups;
  config.printer.target = "stage";
  const std::vector<std::string> lines = describeConfig(config);
  const std::vector<std::string> expected = {"contacts: OSC on UDP port 9100",
                                             "midi: raw device /dev/snd/midiC1D0",
                                             "serial port 1: /dev/ttyUSB0",
                                             "serial port 2: /dev/ttyS1",
                                             "printer: CUPS queue stage",
                                             "floppy directory: none (not ready)",
                                             "utility: none",
                                             "web view: none",
                                             "timecode: none",
                                             "timecode send: none"};
  // The two DMX lines are not in the expected list: 10 + 2 gives 12. The assertion ends the test
  // on a mismatch, before the loop could index past the end.
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i + 2], expected[i]);
}

TEST(Check, TimecodeSource) {
  platform::Config config;
  config.timecode.source = platform::TimecodeSourceKind::Ltc;
  config.timecode.ltcFile = "/show/ltc.wav";
  config.timecode.fps = platform::TimecodeFps::Fps2997Drop;
  // Element 0 is the hours field, hence 01:00:00:00 below.
  config.timecode.offset[0] = 1;
  const std::vector<std::string> lines = describeConfig(config);
  // The size is unsigned, so subtracting 2 from a shorter result would wrap to a huge index.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "timecode: LTC from WAV file /show/ltc.wav, fps 29.97 drop frame, freewheel 1.00 s, "
            "offset 01:00:00:00");
  config.timecode.source = platform::TimecodeSourceKind::Mtc;
  config.timecode.midiInput = platform::MidiKind::Alsa;
  config.timecode.midiInputTarget = "Through";
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The index comes from the first description, so both sources must give the same number of
  // lines.
  EXPECT_EQ(describeConfig(config)[lines.size() - 2].rfind(
                "timecode: MTC from ALSA sequencer port Through, fps", 0),
            0u);
}

}  // namespace
}  // namespace dimoria::shell
