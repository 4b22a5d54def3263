// Art-Net 4 packets as bytes: ArtDmx encoded and parsed without sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace dimoria::platform {

inline constexpr std::uint16_t kArtnetPort = 6454;
inline constexpr std::size_t kArtDmxHeaderSize = 18;
inline constexpr std::size_t kArtDmxPacketSize = kArtDmxHeaderSize + 512;
inline constexpr std::uint16_t kArtnetOpDmx = 0x5000;
inline constexpr std::uint16_t kArtnetProtocolVersion = 14;
inline constexpr std::uint8_t kArtnetFreshnessTicks = 200;  // 4 s data loss

// A full 512-slot ArtDmx packet. `portAddress` is 15 bits (Net in bits 8 to
// 14, Sub-Net and Universe in bits 0 to 7); `sequence` 0 disables
// re-ordering at the receiver, 1 to 255 count.
std::array<std::uint8_t, kArtDmxPacketSize> encodeArtDmx(std::uint16_t portAddress,
                                                         std::uint8_t sequence,
                                                         const std::uint8_t levels[512]);

// The next sequence number after `s`: 1 to 255, never 0.
std::uint8_t nextArtnetSequence(std::uint8_t s);

struct ArtDmx {
  std::uint8_t sequence = 0;
  std::uint8_t physical = 0;
  std::uint16_t portAddress = 0;
  std::uint16_t length = 0;  // 1 to 512
  std::array<std::uint8_t, 512> slots{};
};

// Parses an ArtDmx packet; nullopt for other op-codes, protocol versions
// below 14, a length of 0 or above 512, a packet shorter than its length
// or longer than 530 bytes, and a port-address with bit 15 set.
std::optional<ArtDmx> parseArtDmx(const std::uint8_t* data, std::size_t size);

}  // namespace dimoria::platform
