/*
 * Turns cue lines into MIDI bytes and RS-232 text, and keeps track of which outputs can be used.
 * MIDI needs a successful probeMidi() first; serial cues need the port list that probeSerial() or
 * setUpSerialPorts() fills, because a cue names a port by its index in that list. A cue with
 * unusable values is dropped silently before anything is written. One failed MIDI write shuts off
 * all later MIDI until probeMidi() succeeds again.
 */
#include "control/outside_equipment.h"

#include <cstdio>
#include <cstring>

#include "platform/system/log.h"
#include "platform/text/sjis.h"

namespace dimoria::control {
namespace {

// Takes an int so that a sum can be tested before it is narrowed to a byte.
bool isDataByte(int value) { return value >= 0 && value <= 0x7F; }

// Note off, note on, control change and program change, with the channel bits zero: 0x91 is
// refused, since the channel comes separately.
bool isChannelStatus(std::uint8_t status) {
  return status == 0x80 || status == 0x90 || status == 0xB0 || status == 0xC0;
}

}  // namespace

OutsideEquipment::OutsideEquipment(std::unique_ptr<platform::MidiOut> midi,
                                   std::unique_ptr<platform::SerialPorts> serial)
    : midi_(midi ? std::move(midi) : std::make_unique<platform::NoMidiOut>()),
      serial_(serial ? std::move(serial)
                     : std::make_unique<platform::TermiosSerialPorts>(std::vector<std::string>{})) {
}

OutsideEquipment::~OutsideEquipment() = default;

// ---- probes and set-up ---------------------------------------------------------

int OutsideEquipment::probeMidi() {
  midiPresent_ = midi_->open() ? 1 : 0;
  return midiPresent_;
}

void OutsideEquipment::listPorts() {
  std::int16_t ids[8] = {};
  const int count = serial_->serialListPorts(ids, 8);
  // Clamped to the size of the arrays: -1 becomes 0 and 12 becomes 8. The loops over the ports
  // rely on this.
  serialPortCount_ = count < 0 ? 0 : (count > 8 ? 8 : count);
  for (int i = 0; i < 8; ++i) serialPortIds_[i] = i < serialPortCount_ ? ids[i] : 0;
  serialPortsOpen_ = 0;
  for (int i = 0; i < serialPortCount_; ++i) {
    // A port that fails to open keeps its place in the list, so the indexes stored in cues do not
    // shift.
    if (serial_->serialPortOpen(serialPortIds_[i])) ++serialPortsOpen_;
  }
}

int OutsideEquipment::probeSerial() {
  serialPresent_ = serial_->serialPresent();
  serialPortCount_ = 0;
  serialPortsOpen_ = 0;
  std::memset(serialPortIds_, 0, sizeof serialPortIds_);
  if (serialPresent_ > 0) {
    listPorts();
    for (int i = 0; i < serialPortCount_; ++i) ldUsed_[i] = 0;
  }
  // The number of ports listed, which can be more than the number that opened.
  return serialPortCount_;
}

// Lists the ports itself, so it does not depend on an earlier probe. The result has one bit for
// each port whose baud code is unknown: ports 0 and 2 give 1 + 4 = 5.
unsigned OutsideEquipment::setUpSerialPorts(const std::array<std::int16_t, 8>& baudCodes) {
  if (serial_->serialPresent() <= 0) return 0;
  listPorts();
  unsigned unknown = 0;
  for (int i = 0; i < serialPortCount_; ++i) {
    const int port = serialPortIds_[i];
    const int code = baudCodes[static_cast<std::size_t>(i)];
    serial_->serialSetLine(port, code, platform::SerialFormat8N1);
    if (platform::baudOfCode(code) == 0) unknown |= 1u << i;
    serial_->serialSetupA(port, platform::SerialBothQueues);
    serial_->serialSetupB(port, platform::SerialFlowNone);
    serial_->serialSetupC(port);
  }
  return unknown;
}

unsigned OutsideEquipment::setUpSerialPorts(const data::SystemSettings& settings) {
  std::array<std::int16_t, 8> codes{};
  // The copy takes the size of the settings field, which must fit the eight codes; codes it does
  // not cover stay 0.
  std::memcpy(codes.data(), settings.baudCodes, sizeof settings.baudCodes);
  return setUpSerialPorts(codes);
}

void OutsideEquipment::shutDown() {
  if (serialPortCount_ > 0) {
    for (int i = 0; i < serialPortCount_; ++i) {
      serial_->serialShutA(serialPortIds_[i], platform::SerialOutputQueue);
      serial_->serialShutB(serialPortIds_[i]);
    }
    serial_->serialPresent();  // the result is not looked at
  }
  midi_->close();
  // Cleared so that a cue arriving after shutdown is dropped instead of written to a closed
  // output.
  midiPresent_ = 0;
}

// ---- MIDI --------------------------------------------------------------------------

void OutsideEquipment::midiSendByte(std::uint8_t byte) {
  if (midiPresent_ == 0) return;
  // The byte is dropped either way; the output is given up for good.
  if (!midi_->sendByte(byte, platform::kMidiReadyWait)) {
    midiPresent_ = 0;
    platform::logWarning(
        "MIDI output gave up: a byte could not be written in time; "
        "MIDI cues are dropped until the console restarts");
  }
}

void OutsideEquipment::midiSendMessage(const std::uint8_t* message) {
  if (midiPresent_ == 0 || message == nullptr) return;
  // Slot 0 holds the number of bytes that follow it and is not sent itself. If a byte fails,
  // midiSendByte() drops the rest.
  const int count = message[0];
  for (int i = 1; i <= count; ++i) midiSendByte(message[i]);
}

void OutsideEquipment::sendMidiCue(const data::CueLine& line) {
  if (line.type != data::CueMidi) return;
  const data::MidiCueBody body = line.body.midi;
  if (body.status == 0 || !isChannelStatus(body.status)) return;
  const bool twoBytes = body.status == 0xC0;
  // Everything is checked before the first byte goes out, so a bad cue cannot leave half a message
  // on the line.
  if (body.channel > 15 || !isDataByte(body.data1) || (!twoBytes && !isDataByte(body.data2)))
    return;
  // The low four bits of the status are zero here, so adding works as a merge: 0x90 on channel 2
  // gives 0x92.
  midiSendByte(static_cast<std::uint8_t>(body.status + body.channel));
  midiSendByte(body.data1);
  if (!twoBytes) midiSendByte(body.data2);
}

void OutsideEquipment::sendMmcCue(const data::CueLine& line) {
  const data::MmcCueBody body = line.body.mmc;
  // The device id goes into slot 3 of the stored messages, the third byte sent, as slot 0 is the
  // length.
  if (!isDataByte(body.deviceId)) return;
  switch (line.type) {
    case data::CueMmcStop:
      mmcStop_[3] = body.deviceId;
      midiSendMessage(mmcStop_);
      return;
    case data::CueMmcPlay:
      mmcPlay_[3] = body.deviceId;
      midiSendMessage(mmcPlay_);
      return;
    case data::CueMmcLocate:
    case data::CueMmcDeferredPlay: {
      // The frame rate sits in the bits above the hour: hour 1 becomes 0x61. Hour 31 gives 127 and
      // passes, hour 32 gives 128 and is refused.
      const int hours = body.hours + 0x60;  // 30 frames/s, non-drop
      if (!isDataByte(hours) || !isDataByte(body.minutes) || !isDataByte(body.seconds) ||
          !isDataByte(body.frames))
        return;
      std::uint8_t* message = line.type == data::CueMmcLocate ? mmcLocate_ : mmcDefPlay_;
      message[3] = body.deviceId;
      message[8] = static_cast<std::uint8_t>(hours);
      message[9] = body.minutes;
      message[10] = body.seconds;
      message[11] = body.frames;
      midiSendMessage(message);
      return;
    }
    default: return;
  }
}

// ---- RS-232 ------------------------------------------------------------------------

std::int16_t OutsideEquipment::serialPortId(int index) const {
  // An index out of range gives 0, the same as an unused slot.
  return index >= 0 && index < 8 ? serialPortIds_[index] : 0;
}

std::int16_t OutsideEquipment::ldUsed(int index) const {
  return index >= 0 && index < 8 ? ldUsed_[index] : 0;
}

void OutsideEquipment::serialText(int portIndex, const std::string& text) {
  serial_->serialWrite(serialPortId(portIndex), reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size());
}

void OutsideEquipment::sendLaserDiscCue(const data::CueLine& line) {
  const data::LdCueBody body = line.body.ld;
  const int port = body.port;
  switch (line.type) {
    case data::CueLdStop: serialText(port, "SA\r"); break;
    case data::CueLdPlay: serialText(port, "PL 1VD\r"); break;
    case data::CueLdSearch: {
      const std::uint32_t frame = body.frame;
      // The command has seven digits for the frame, so 1234 is sent as 0001234 and an eighth digit
      // would not fit the form. This return also skips the ldUsed_ mark.
      if (frame > 9999999u) return;
      char text[24];
      const int n =
          std::snprintf(text, sizeof text, "0VD SA FR%07luSE\r", static_cast<unsigned long>(frame));
      serialText(port, std::string(text, static_cast<std::size_t>(n)));
      break;
    }
    default: return;
  }
  // Reached after a stop, play or search alike; stopLaserDiscForBlackout() reads the mark of the
  // first port.
  if (port < 8) ldUsed_[port] = 1;
}

void OutsideEquipment::sendSerialTextCue(const data::CueLine& line) {
  if (line.type != data::CueSerialSend) return;
  const data::SerialCueBody body = line.body.serial;
  // The text may fill the whole field without a terminating zero, so the search is bounded by its
  // size. An empty text sends a single zero byte with no carriage return.
  const std::size_t length = strnlen(body.message, sizeof body.message);
  if (length == 0) {
    serial_->serialPutByte(serialPortId(body.port), 0);
    return;
  }
  serialText(body.port, std::string(body.message, length) + "\r");
}

void OutsideEquipment::stopLaserDiscForBlackout() {
  if (serialPortCount_ <= 0) return;
  if (ldUsed_[0] == 1) serialText(0, "SA\r");
  // Cleared after the stop, so a second blackout sends nothing until another disc cue uses the
  // first port.
  ldUsed_[0] = 0;
}

// ---- construction and start-up texts ---------------------------------------------------

std::unique_ptr<OutsideEquipment> makeOutsideEquipment(const platform::Config& config) {
  return std::make_unique<OutsideEquipment>(platform::makeMidiOut(config.midi),
                                            platform::makeSerialPorts(config.serial.ports));
}

std::vector<ProbeText> midiProbeTexts(int midiPresent) {
  std::vector<ProbeText> texts{{platform::sjis("MIDIｲﾝﾀｰﾌｪｲｽ:"), 15}};
  if (midiPresent) texts.push_back({platform::sjis("ＯＫ"), 14});
  else texts.push_back({platform::sjis("無し"), 5});
  return texts;
}

std::vector<ProbeText> serialProbeTexts(int serialPresent, int serialPortCount) {
  std::vector<ProbeText> texts{{platform::sjis("  RS-232ｲﾝﾀｰﾌｪｲｽ:"), 15}};
  // Presence and port count are separate: an interface with no ports listed still shows OK, with a
  // count of 0.
  if (serialPresent > 0) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", serialPortCount);
    texts.push_back({count + platform::sjis("ﾎﾟｰﾄ"), 15});
    texts.push_back({platform::sjis("ＯＫ"), 14});
  } else {
    texts.push_back({platform::sjis("無し"), 5});
  }
  return texts;
}

}  // namespace dimoria::control
