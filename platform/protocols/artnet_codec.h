// Art-Net 4 packets as bytes: ArtDmx, ArtPoll and ArtPollReply, encoded
// and parsed without sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

inline constexpr std::uint16_t kArtnetPort = 6454;
inline constexpr std::size_t kArtDmxHeaderSize = 18;
inline constexpr std::size_t kArtDmxPacketSize = kArtDmxHeaderSize + kDmxSlots;
inline constexpr std::uint16_t kArtnetOpDmx = 0x5000;
inline constexpr std::uint16_t kArtnetProtocolVersion = 14;
inline constexpr std::uint8_t kArtnetFreshnessTicks = 200;  // 4 s data loss

// A full 512-slot ArtDmx packet. `portAddress` is 15 bits (Net in bits 8 to
// 14, Sub-Net and Universe in bits 0 to 7); `sequence` 0 disables
// re-ordering at the receiver, 1 to 255 count.
std::array<std::uint8_t, kArtDmxPacketSize> encodeArtDmx(std::uint16_t portAddress,
                                                         std::uint8_t sequence,
                                                         const std::uint8_t levels[kDmxSlots]);

// The next sequence number after `s`: 1 to 255, never 0.
std::uint8_t nextArtnetSequence(std::uint8_t s);

struct ArtDmx {
  std::uint8_t sequence = 0;
  std::uint8_t physical = 0;
  std::uint16_t portAddress = 0;
  std::uint16_t length = 0;  // 1 to 512
  std::array<std::uint8_t, kDmxSlots> slots{};
};

// Parses an ArtDmx packet; nullopt for other op-codes, protocol versions
// below 14, a length of 0 or above 512, a packet shorter than its length
// or longer than 530 bytes, and a port-address with bit 15 set.
std::optional<ArtDmx> parseArtDmx(const std::uint8_t* data, std::size_t size);

inline constexpr std::uint16_t kArtnetOpPoll = 0x2000;
inline constexpr std::uint16_t kArtnetOpPollReply = 0x2100;
inline constexpr std::size_t kArtPollMinSize = 14;
inline constexpr std::size_t kArtPollReplySize = 239;

// True for an ArtPoll of protocol version 14 or later.
bool isArtPoll(const std::uint8_t* data, std::size_t size);

// What a node tells about itself. A port that sends DMX onto the network
// is an input port in Art-Net's words; one that takes it, an output port.
struct ArtPollReplyInfo {
  std::array<std::uint8_t, 4> address{};  // the node's IPv4 address
  std::string shortName;                  // up to 17 bytes
  std::string longName;                   // up to 63 bytes
  std::string report;                     // up to 63 bytes
  bool sends = false;                     // an input port: DMX onto Art-Net
  bool takes = false;                     // an output port: DMX from Art-Net
  std::uint16_t portAddress = 0;          // of the port this page describes
  std::uint8_t bindIndex = 1;             // the page, from 1
};

// One ArtPollReply page with one port.
std::array<std::uint8_t, kArtPollReplySize> encodeArtPollReply(const ArtPollReplyInfo& info);

}  // namespace dimoria::platform
