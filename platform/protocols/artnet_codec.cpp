#include "platform/protocols/artnet_codec.h"

#include <cstring>

namespace dimoria::platform {

namespace {
constexpr std::uint8_t kArtnetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
}

std::array<std::uint8_t, kArtDmxPacketSize> encodeArtDmx(std::uint16_t portAddress,
                                                         std::uint8_t sequence,
                                                         const std::uint8_t levels[512]) {
  std::array<std::uint8_t, kArtDmxPacketSize> p{};
  std::memcpy(p.data(), kArtnetId, 8);
  p[8] = kArtnetOpDmx & 0xff;  // op-code little-endian
  p[9] = kArtnetOpDmx >> 8;
  p[10] = 0;  // protocol version big-endian
  p[11] = kArtnetProtocolVersion;
  p[12] = sequence;
  p[13] = 0;                                           // physical input port
  p[14] = static_cast<std::uint8_t>(portAddress & 0xff);        // SubUni
  p[15] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7f);  // Net
  p[16] = 512 >> 8;  // length big-endian, even
  p[17] = 512 & 0xff;
  std::memcpy(p.data() + kArtDmxHeaderSize, levels, 512);
  return p;
}

std::uint8_t nextArtnetSequence(std::uint8_t s) {
  return s == 255 ? 1 : static_cast<std::uint8_t>(s + 1);
}

std::optional<ArtDmx> parseArtDmx(const std::uint8_t* b, std::size_t size) {
  if (b == nullptr || size < kArtDmxHeaderSize || size > kArtDmxPacketSize) return std::nullopt;
  if (std::memcmp(b, kArtnetId, 8) != 0) return std::nullopt;
  if ((b[8] | b[9] << 8) != kArtnetOpDmx) return std::nullopt;
  if ((b[10] << 8 | b[11]) < kArtnetProtocolVersion) return std::nullopt;
  if (b[15] & 0x80) return std::nullopt;
  ArtDmx d;
  d.length = static_cast<std::uint16_t>(b[16] << 8 | b[17]);
  if (d.length < 1 || d.length > 512 || size < kArtDmxHeaderSize + d.length) return std::nullopt;
  d.sequence = b[12];
  d.physical = b[13];
  d.portAddress = static_cast<std::uint16_t>(b[15] << 8 | b[14]);
  std::memcpy(d.slots.data(), b + kArtDmxHeaderSize, d.length);
  return d;
}

}  // namespace dimoria::platform
