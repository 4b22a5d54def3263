/*
 * Keeps an interface board's state in plain memory, so code written against Board runs without
 * hardware. Output frames are copied into one buffer and counted; input levels sit in a second
 * buffer that feedInput fills together with the freshness count. VirtualContacts packs 32 inputs
 * into four bytes, one bit each.
 */
#include "platform/dmx/virtual_board.h"
#include "platform/protocols/dmx_slots.h"

#include <cstring>

namespace dimoria::platform {

VirtualBoard::VirtualBoard() {
  std::memset(frame_, 0, sizeof frame_);
  std::memset(input_, 0, sizeof input_);
}

bool VirtualBoard::open() {
  open_ = true;
  return true;
}

void VirtualBoard::close() { open_ = false; }

void VirtualBoard::readSignature(char out[8]) {
  // The last two bytes stay zero, which also ends the six letters as a C string.
  std::memset(out, 0, 8);
  std::memcpy(out, "KRBZNE", 6);
}

void VirtualBoard::readInputLevels(std::uint8_t out[kDmxSlots]) {
  std::memcpy(out, input_, sizeof input_);
}

void VirtualBoard::zeroInputLevels() { std::memset(input_, 0, sizeof input_); }

void VirtualBoard::writeOutputLevels(const std::uint8_t frame[kDmxSlots]) {
  std::memcpy(frame_, frame, sizeof frame_);
  ++framesWritten_;
}

void VirtualBoard::feedInput(const std::uint8_t levels[kDmxSlots], std::uint8_t freshness) {
  std::memcpy(input_, levels, sizeof input_);
  freshness_ = freshness;
}

void VirtualContacts::readContacts(std::uint8_t out[4]) { std::memcpy(out, bytes_, sizeof bytes_); }

void VirtualContacts::set(int input, bool closed) {
  // Other inputs are ignored; input 10 lands in byte 1 with mask 0x04.
  if (input < 0 || input >= 32) return;
  const auto bit = static_cast<std::uint8_t>(1u << (input % 8));
  if (closed) {
    bytes_[input / 8] = static_cast<std::uint8_t>(bytes_[input / 8] | bit);
  } else {
    bytes_[input / 8] = static_cast<std::uint8_t>(bytes_[input / 8] & ~bit);
  }
}

void VirtualContacts::clear() { std::memset(bytes_, 0, sizeof bytes_); }

}  // namespace dimoria::platform
