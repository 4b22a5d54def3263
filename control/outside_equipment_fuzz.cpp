// Arbitrary cue lines through the outside equipment: nothing crashes, and
// every MIDI or MMC cue puts either nothing or exactly one well-formed
// message on the wire.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "control/outside_equipment.h"

using namespace dimoria;

namespace {

// Ten entries, matching the modulo by 10 that picks one below; a line of the last type, CueScene,
// must leave the wire silent.
const std::int16_t kTypes[] = {data::CueMidi,      data::CueMmcStop,         data::CueMmcPlay,
                               data::CueMmcLocate, data::CueMmcDeferredPlay, data::CueLdStop,
                               data::CueLdPlay,    data::CueLdSearch,        data::CueSerialSend,
                               data::CueScene};

bool wellFormed(const std::uint8_t* m, std::size_t n) {
  // No bytes at all passes, since a refused cue sends nothing.
  if (n == 0) return true;
  if (m[0] < 0x80) return false;
  if (m[0] == 0xF0) {
    if (n < 3 || m[n - 1] != 0xF7) return false;
    for (std::size_t i = 1; i + 1 < n; ++i)
      if (m[i] >= 0x80) return false;
    return true;
  }
  // Program change has one data byte, the others two: 0xC5 & 0xE0 is 0xC0, so 2 bytes; 0x93 & 0xE0
  // is 0x80, so 3.
  const std::size_t want = (m[0] & 0xE0) == 0xC0 ? 2 : 3;
  if (m[0] >= 0xF0 || n != want) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (m[i] >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto midiSim = std::make_unique<platform::SimMidiOut>();
  // The reference is taken before the move below; the simulator lives on inside eq, which owns it
  // from then on.
  platform::SimMidiOut& midi = *midiSim;
  auto serialSim = std::make_unique<platform::SimSerialPorts>();
  platform::SimSerialPorts& serial = *serialSim;
  serial.portIds = {1, 2, 3};
  control::OutsideEquipment eq(std::move(midiSim), std::move(serialSim));
  eq.probeMidi();
  eq.probeSerial();
  // A tail shorter than a whole CueLine is left unread.
  for (std::size_t at = 0; at + sizeof(data::CueLine) <= size; at += sizeof(data::CueLine)) {
    data::CueLine line;
    std::memcpy(&line, data + at, sizeof line);
    const std::int16_t type = line.type;
    // Mostly equipment types; now and then the raw value.
    if ((type & 0x0F00) != 0x0F00) line.type = kTypes[static_cast<std::uint16_t>(type) % 10];
    const std::size_t before = midi.bytes.size();
    eq.sendMidiCue(line);
    eq.sendMmcCue(line);
    // One check covers both calls: a line has a single type, and two notes in a row would be 6
    // bytes where 3 are wanted, so a double send fails too.
    if (!wellFormed(midi.bytes.data() + before, midi.bytes.size() - before)) std::abort();
    eq.sendLaserDiscCue(line);
    eq.sendSerialTextCue(line);
    if (data[at] & 1) eq.stopLaserDiscForBlackout();
  }
  eq.shutDown();
  return 0;
}
