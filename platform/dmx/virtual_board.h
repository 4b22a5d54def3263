// The virtual interface board: answers the probe with "KRBZNE", keeps the
// last frame and the send flavour, receives no DMX input of its own. A test
// or a simulation may feed it input frames and close its contacts.
#pragma once

#include <cstdint>

#include "platform/dmx/board.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

class VirtualBoard : public Board {
 public:
  VirtualBoard();

  bool open() override;
  void close() override;
  void readSignature(char out[8]) override;
  std::uint8_t readHandshake() override { return 0; }
  std::uint8_t readFreshness() override { return freshness_; }
  void writeFreshness(std::uint8_t value) override { freshness_ = value; }
  void readInputLevels(std::uint8_t out[kDmxSlots]) override;
  void zeroInputLevels() override;
  void writeOutputLevels(const std::uint8_t frame[kDmxSlots]) override;
  void writeSendFlavour(std::uint8_t value) override { sendFlavour_ = value; }

  // An input frame as a transport delivers it: levels plus the freshness
  // count it sets. Call under the engine mutex while the tick runs.
  void feedInput(const std::uint8_t levels[kDmxSlots], std::uint8_t freshness);

  const std::uint8_t* frame() const { return frame_; }
  std::uint32_t framesWritten() const { return framesWritten_; }
  std::uint8_t sendFlavour() const { return sendFlavour_; }
  bool isOpen() const { return open_; }

 private:
  std::uint8_t frame_[kDmxSlots];
  std::uint8_t input_[kDmxSlots];
  std::uint8_t freshness_ = 0;
  std::uint8_t sendFlavour_ = 0;
  std::uint32_t framesWritten_ = 0;
  bool open_ = false;
};

// Contacts set by hand: input i closed or open.
class VirtualContacts : public ContactSource {
 public:
  void readContacts(std::uint8_t out[4]) override;
  void set(int input, bool closed);
  void clear();

 private:
  std::uint8_t bytes_[4] = {0, 0, 0, 0};
};

}  // namespace dimoria::platform
