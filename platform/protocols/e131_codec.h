// Streaming ACN (ANSI E1.31-2016) packets as bytes: data packets of one
// universe, encoded and parsed without sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

inline constexpr std::uint16_t kSacnPort = 5568;
inline constexpr std::size_t kSacnPacketSize = 638;  // 512 slots
inline constexpr std::uint8_t kSacnOptionPreview = 0x80;
inline constexpr std::uint8_t kSacnOptionTerminated = 0x40;
inline constexpr std::uint8_t kSacnFreshnessTicks = 125;  // 2.5 s data loss

using Cid = std::array<std::uint8_t, 16>;

struct SacnHeader {
  Cid cid{};
  std::string sourceName = "Dimoria";  // cut to 63 bytes
  std::uint8_t priority = 100;
  std::uint8_t sequence = 0;
  std::uint8_t options = 0;
  std::uint16_t universe = 1;
};

// Writes a full 512-slot data packet with start code 0.
std::array<std::uint8_t, kSacnPacketSize> encodeSacnPacket(const SacnHeader& header,
                                                           const std::uint8_t levels[kDmxSlots]);

struct SacnPacket {
  SacnHeader header;
  std::uint8_t startCode = 0;
  std::uint16_t slotCount = 0;  // 0 to 512, without the start code
  std::array<std::uint8_t, kDmxSlots> slots{};
};

// Parses an E1.31 data packet; nullopt when anything about it is wrong
// (size, preamble, identifier, vectors, PDU lengths, address and data type,
// property address or increment, priority above 200, universe 0 or above
// 63999). A packet that parses may still carry another start code.
std::optional<SacnPacket> parseSacnPacket(const std::uint8_t* data, std::size_t size);

// The multicast group of a universe: 239.255.hi.lo.
std::string sacnMulticastAddress(std::uint16_t universe);

// Universe discovery: a source lists the universes it sends, every 10 s,
// to the discovery universe's group.
inline constexpr std::uint16_t kSacnDiscoveryUniverse = 64214;
inline constexpr int kSacnDiscoveryIntervalMs = 10000;
inline constexpr std::size_t kSacnDiscoveryMaxUniverses = 512;  // a page

struct SacnDiscovery {
  Cid cid{};
  std::string sourceName;
  std::uint8_t page = 0;
  std::uint8_t lastPage = 0;
  std::vector<std::uint16_t> universes;  // ascending, at most 512
};

// One page of a universe discovery packet (120 bytes + 2 per universe).
std::vector<std::uint8_t> encodeSacnDiscovery(const SacnDiscovery& discovery);
// nullopt when it is not a well-formed discovery packet.
std::optional<SacnDiscovery> parseSacnDiscovery(const std::uint8_t* data, std::size_t size);

}  // namespace dimoria::platform
