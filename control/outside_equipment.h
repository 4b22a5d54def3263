// Outside equipment: MIDI channel messages and MIDI Machine Control to the
// MIDI output, laser-disc commands and free text to the RS-232 ports.
// Owns midiPresent, serialPortCount, serialPortIds and ldUsed.
//
// Cue lines whose fields are out of range get these results:
// - MIDI: status 0, a status other than 0x80/0x90/0xB0/0xC0 (channel bits
//   included), channel above 15, or a data byte above 127: nothing is
//   sent. Any of them would put a different or broken message on the wire.
// - MMC: a byte that would reach 0x80 inside the message (device ID above
//   127, hours above 31, minutes, seconds or frames above 127): nothing is
//   sent; such a byte would end the System Exclusive early and turn the
//   rest into channel messages. Values below 0x80 go out as stored.
// - Laser disc: a frame above 9999999 does not fit the seven digits of the
//   search command: nothing is sent and ldUsed is left alone.
// - Laser disc and RS-232: a port index at or beyond the ports found sends
//   to identifier 0, which is no port (the bytes are dropped); ldUsed has
//   entries for indices 0 to 7 only.
// - RS-232 text: the message ends at its first NUL or after its 10 bytes.
// - A line of another type than the call handles: nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/equipment_cues.h"
#include "data/records.h"
#include "platform/config/config.h"
#include "platform/devices/midi_out.h"
#include "platform/devices/serial_ports.h"

namespace dimoria::control {

class OutsideEquipment final : public EquipmentCues {
 public:
  OutsideEquipment(std::unique_ptr<platform::MidiOut> midi,
                   std::unique_ptr<platform::SerialPorts> serial);
  ~OutsideEquipment() override;
  OutsideEquipment(const OutsideEquipment&) = delete;
  OutsideEquipment& operator=(const OutsideEquipment&) = delete;

  // Start-up: the MIDI probe. Opens the output; midiPresent is 1 when it
  // opened, else 0. Returns midiPresent.
  int probeMidi();
  // Start-up: the serial probe. When serialPresent() > 0, lists the ports
  // into serialPortIds and serialPortCount and clears their ldUsed.
  // Returns serialPortCount (0 without ports).
  int probeSerial();
  // Port set-up, at start-up after the settings are loaded and on leaving
  // the system settings: lists the ports again, then for each port
  // serialSetLine (baud code, format 3) and set-ups A (3), B (0), C.
  // Returns a mask of the port indices whose baud code is unknown; their
  // line runs at 9600.
  unsigned setUpSerialPorts(const std::array<std::int16_t, 8>& baudCodes);
  unsigned setUpSerialPorts(const data::SystemSettings& settings);
  // Shut-down: when ports were found, serialShutA (2) and serialShutB for
  // each, then serialPresent once more; the MIDI output is closed.
  void shutDown();

  // Cue commands, called by the cue runner.
  void sendMidiCue(const data::CueLine& line) override;
  void sendMmcCue(const data::CueLine& line) override;
  void sendLaserDiscCue(const data::CueLine& line) override;
  void sendSerialTextCue(const data::CueLine& line) override;
  // blackoutAll's part: "SA\r" to the first port when ldUsed[0] is 1, and
  // ldUsed[0] cleared; only when a port was found.
  void stopLaserDiscForBlackout() override;

  // One byte to the MIDI output. The first byte not taken within the
  // ready-wait clears midiPresent for the rest of the run.
  void midiSendByte(std::uint8_t byte);
  // A count byte n followed by n bytes; nothing when n is 0.
  void midiSendMessage(const std::uint8_t* message);

  int midiPresent() const { return midiPresent_; }
  // The serial probe's serialPresent() result (0 before the probe).
  int serialPresent() const { return serialPresent_; }
  // Every port of `serial.ports` keeps its place: port index i is entry i,
  // whether or not its device opened. serialPortsOpen counts the ones that
  // did (the start-up text shows it).
  int serialPortCount() const { return serialPortCount_; }
  int serialPortsOpen() const { return serialPortsOpen_; }
  // The port identifier of port index i; 0 for none.
  std::int16_t serialPortId(int index) const;
  // 1 once a laser-disc command went to port index i (0 to 7).
  std::int16_t ldUsed(int index) const;

  platform::MidiOut& midiOut() { return *midi_; }
  platform::SerialPorts& serialPorts() { return *serial_; }

 private:
  void listPorts();
  void serialText(int portIndex, const std::string& text);

  std::unique_ptr<platform::MidiOut> midi_;
  std::unique_ptr<platform::SerialPorts> serial_;
  int midiPresent_ = 0;
  int serialPresent_ = 0;
  int serialPortCount_ = 0;
  int serialPortsOpen_ = 0;
  std::int16_t serialPortIds_[8] = {};
  std::int16_t ldUsed_[8] = {};

  // MMC templates: a count byte, then the message; device ID and time code
  // are patched in before each send.
  std::uint8_t mmcStop_[7] = {6, 0xF0, 0x7F, 0x00, 0x06, 0x01, 0xF7};
  std::uint8_t mmcPlay_[7] = {6, 0xF0, 0x7F, 0x00, 0x06, 0x02, 0xF7};
  std::uint8_t mmcLocate_[14] = {13,   0xF0, 0x7F, 0x00, 0x06, 0x44, 0x06,
                                 0x01, 0x60, 0x00, 0x00, 0x00, 0x00, 0xF7};
  std::uint8_t mmcDefPlay_[15] = {14,   0xF0, 0x7F, 0x00, 0x06, 0x44, 0x06, 0x01,
                                  0x60, 0x00, 0x00, 0x00, 0x00, 0x03, 0xF7};
};

// The outside equipment that dimoria.toml names: `midi.output` and
// `serial.ports`. Nothing is opened until the probes run.
std::unique_ptr<OutsideEquipment> makeOutsideEquipment(const platform::Config& config);

// A piece of the start-up screen's probe row: Shift-JIS text and its colour.
struct ProbeText {
  std::string text;
  int colour;
};
// "MIDIｲﾝﾀｰﾌｪｲｽ:" in colour 15, then "ＯＫ" in colour 14 or "無し" in 5.
std::vector<ProbeText> midiProbeTexts(int midiPresent);
// "  RS-232ｲﾝﾀｰﾌｪｲｽ:" in colour 15, then "%dﾎﾟｰﾄ" in colour 15 and "ＯＫ" in
// colour 14 when serialPresent > 0, else "無し" in colour 5.
std::vector<ProbeText> serialProbeTexts(int serialPresent, int serialPortCount);

}  // namespace dimoria::control
