/*
 * Turns Art-Net packets into fixed-size byte arrays and back, keeping no state between calls. The
 * encoders start from a zeroed array and write fields at fixed offsets, so bytes they skip go out
 * as zero. The parsers check pointer and size before they read a byte, then identifier, op-code
 * and version, so a foreign datagram is turned down early. Byte order varies by field: op-code and
 * port go low byte first, version and length high byte first.
 */
#include "platform/protocols/artnet_codec.h"
#include "platform/protocols/dmx_slots.h"

#include <algorithm>
#include <cstring>

namespace dimoria::platform {

namespace {
constexpr std::uint8_t kArtnetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
}

std::array<std::uint8_t, kArtDmxPacketSize> encodeArtDmx(std::uint16_t portAddress,
                                                         std::uint8_t sequence,
                                                         const std::uint8_t levels[kDmxSlots]) {
  std::array<std::uint8_t, kArtDmxPacketSize> p{};
  std::memcpy(p.data(), kArtnetId, 8);
  p[8] = kArtnetOpDmx & 0xff;  // op-code little-endian
  p[9] = kArtnetOpDmx >> 8;
  p[10] = 0;  // protocol version big-endian
  p[11] = kArtnetProtocolVersion;
  p[12] = sequence;
  p[13] = 0;                                                     // physical input port
  p[14] = static_cast<std::uint8_t>(portAddress & 0xff);         // SubUni
  // Bit 15 is masked off because parseArtDmx rejects it; 0x7f3c goes out as 0x3c, then 0x7f.
  p[15] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7f);  // Net
  p[16] = kDmxSlots >> 8;                                        // length big-endian, even
  p[17] = kDmxSlots & 0xff;
  std::memcpy(p.data() + kArtDmxHeaderSize, levels, kDmxSlots);
  return p;
}

std::uint8_t nextArtnetSequence(std::uint8_t s) {
  return s == 255 ? 1 : static_cast<std::uint8_t>(s + 1);
}

std::optional<ArtDmx> parseArtDmx(const std::uint8_t* b, std::size_t size) {
  // At least 18 bytes are certain from here on, so the header offsets below need no further
  // checks.
  if (b == nullptr || size < kArtDmxHeaderSize || size > kArtDmxPacketSize) return std::nullopt;
  if (std::memcmp(b, kArtnetId, 8) != 0) return std::nullopt;
  if ((b[8] | b[9] << 8) != kArtnetOpDmx) return std::nullopt;
  if ((b[10] << 8 | b[11]) < kArtnetProtocolVersion) return std::nullopt;
  if (b[15] & 0x80) return std::nullopt;
  ArtDmx d;
  d.length = static_cast<std::uint16_t>(b[16] << 8 | b[17]);
  // Must precede the copy: it keeps the length within both the slot array and the datagram. A
  // length of 24 needs at least 42 bytes; slots past it stay 0.
  if (d.length < 1 || d.length > kDmxSlots || size < kArtDmxHeaderSize + d.length)
    return std::nullopt;
  d.sequence = b[12];
  d.physical = b[13];
  d.portAddress = static_cast<std::uint16_t>(b[15] << 8 | b[14]);
  std::memcpy(d.slots.data(), b + kArtDmxHeaderSize, d.length);
  return d;
}

bool isArtPoll(const std::uint8_t* b, std::size_t size) {
  // The upper bound admits polls longer than the 14-byte minimum, up to 239 bytes.
  if (b == nullptr || size < kArtPollMinSize || size > kArtPollReplySize) return false;
  if (std::memcmp(b, kArtnetId, 8) != 0) return false;
  return (b[8] | b[9] << 8) == kArtnetOpPoll && (b[10] << 8 | b[11]) >= kArtnetProtocolVersion;
}

std::array<std::uint8_t, kArtPollReplySize> encodeArtPollReply(const ArtPollReplyInfo& info) {
  std::array<std::uint8_t, kArtPollReplySize> p{};
  auto text = [&](std::size_t at, std::size_t field, const std::string& s) {
    // At most field - 1 bytes are copied into the zeroed page, so a NUL follows the text: an
    // 18-byte field keeps 17 bytes.
    std::memcpy(p.data() + at, s.data(), std::min(s.size(), field - 1));
  };
  std::memcpy(p.data(), kArtnetId, 8);
  p[8] = kArtnetOpPollReply & 0xff;
  p[9] = kArtnetOpPollReply >> 8;
  std::memcpy(p.data() + 10, info.address.data(), 4);
  p[14] = kArtnetPort & 0xff;  // port, low byte first
  p[15] = kArtnetPort >> 8;
  p[16] = 0;  // firmware version
  p[17] = 1;
  // Port-address 0x1234 splits into Net 0x12, Sub-Net 3 and universe 4; the universe goes into
  // byte 186 or 190 below.
  p[18] = static_cast<std::uint8_t>((info.portAddress >> 8) & 0x7f);  // Net
  p[19] = static_cast<std::uint8_t>((info.portAddress >> 4) & 0x0f);  // Sub-Net
  p[20] = 0x00;                                                       // OEM 0x00ff: unknown
  p[21] = 0xff;
  p[23] = 0xd0;  // indicators normal, addresses set by the front panel (configuration)
  p[24] = 0xf0;  // ESTA manufacturer 0x7ff0, a prototype code, low byte first
  p[25] = 0x7f;
  text(26, 18, info.shortName);
  text(44, 64, info.longName);
  text(108, 64, info.report);
  p[173] = 1;             // one port
  std::uint8_t type = 0;  // DMX512
  // Both flags may be set, which gives 0xc0 and fills the input and the output fields.
  if (info.takes) type |= 0x80;
  if (info.sends) type |= 0x40;
  p[174] = type;
  if (info.sends) {
    p[178] = 0x80;  // data received (from the console)
    p[186] = static_cast<std::uint8_t>(info.portAddress & 0x0f);
  }
  if (info.takes) {
    p[182] = 0x80;  // data transmitted
    p[190] = static_cast<std::uint8_t>(info.portAddress & 0x0f);
  }
  p[200] = 0x01;                                        // StController: a console
  std::memcpy(p.data() + 207, info.address.data(), 4);  // bind address
  p[211] = info.bindIndex;
  p[212] = 0x08;  // 15-bit port-addresses
  return p;
}

}  // namespace dimoria::platform
