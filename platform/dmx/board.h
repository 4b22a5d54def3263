// The interface board as the engine sees it: the board's memory map
// (output levels, input levels, freshness counter, send flavour,
// signature, handshake). Transports (virtual, sACN, Art-Net, OLA) stand
// behind it.
//
// Every call except open(), close(), flushOutput(), ticksUntilOutputDue()
// and ringOnInput() is made by the engine tick while it holds the engine
// mutex: implementations copy bytes and return. flushOutput() and
// ticksUntilOutputDue() come from the tick thread after the tick,
// ringOnInput() before the tick starts; other network or daemon I/O
// happens on a thread of the transport's own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/protocols/dmx_slots.h"
#include "platform/system/doorbell.h"

namespace dimoria::platform {

class Board {
 public:
  virtual ~Board() = default;

  // Sets the transport up; false when it cannot be opened (the probe then
  // reports that the board does not answer). Once open, opening again
  // changes nothing.
  virtual bool open() = 0;
  // Why the last open() failed; empty when it did not.
  virtual std::string error() const { return {}; }
  // Orderly stop (an sACN source sends its stream-terminated packets).
  virtual void close() = 0;

  // The signature: up to 8 bytes, NUL-terminated when shorter.
  virtual void readSignature(char out[8]) = 0;
  virtual std::uint8_t readHandshake() = 0;

  virtual std::uint8_t readFreshness() = 0;
  virtual void writeFreshness(std::uint8_t value) = 0;
  virtual void readInputLevels(std::uint8_t out[kDmxSlots]) = 0;
  virtual void zeroInputLevels() = 0;

  // A new output frame (ticks that do level work).
  virtual void writeOutputLevels(const std::uint8_t frame[kDmxSlots]) = 0;
  // Called once at the end of every tick, whether it wrote a frame or not,
  // so a network transport can repeat an unchanged frame as keep-alive.
  virtual void tickDone() {}
  // Called on the tick thread right after each tick, outside the engine
  // mutex: a network transport sends the tick's frame from here, so it
  // leaves when the tick ends. A non-blocking send; never waits.
  virtual void flushOutput() {}

  virtual void writeSendFlavour(std::uint8_t value) = 0;

  // True while every send of the configured output fails (nothing reaches
  // the wire); read by the screens' status cell and the web view from any
  // thread.
  virtual bool outputFailing() const { return false; }

  // For a tick that sleeps while nothing moves. Ticks from the one just
  // done to the next one whose frame must go out (a keep-alive): 1 or
  // less while frames go out on every tick. A board that cannot tell
  // answers 0, and the tick never sleeps for it.
  virtual int ticksUntilOutputDue() { return 0; }
  // `ticks` deadlines passed without a tick (under the engine mutex).
  virtual void ticksSkipped(std::uint32_t ticks) { (void)ticks; }
  // Asks the board to ring `bell` whenever input arrives or the freshness
  // counter changes from outside, so a sleeping tick wakes for it; false
  // when it cannot (the tick then never sleeps). Set before the tick starts.
  virtual bool ringOnInput(Doorbell* bell) {
    (void)bell;
    return false;
  }
};

// The 32 contact inputs: four bytes, input i in bit i mod 8 of byte i / 8,
// bit set = contact closed. Sampled by the tick under the engine mutex.
class ContactSource {
 public:
  virtual ~ContactSource() = default;
  virtual void readContacts(std::uint8_t out[4]) = 0;
  // Asks the source to ring `bell` whenever a contact changes; false when
  // it cannot (the tick then never sleeps while contacts are scanned).
  virtual bool ringOnChange(Doorbell* bell) {
    (void)bell;
    return false;
  }
};

}  // namespace dimoria::platform
