/*
 * Writes and reads sACN data and universe discovery packets at fixed byte offsets. The layers are
 * nested and each PDU length runs to the end of the packet, so the lengths follow from the total
 * size alone. The parsers check the size before they read a field, then preamble, identifier,
 * lengths and vectors, and copy values out once those hold. The functions keep no state between
 * calls.
 */
#include "platform/protocols/e131_codec.h"
#include "platform/protocols/dmx_slots.h"

#include <algorithm>
#include <cstring>

namespace dimoria::platform {

namespace {

constexpr std::uint8_t kAcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr std::uint32_t kVectorRootData = 0x00000004;
constexpr std::uint32_t kVectorFramingData = 0x00000002;
constexpr std::uint8_t kVectorDmpSetProperty = 0x02;
constexpr std::uint8_t kDmpAddressDataType = 0xa1;
constexpr std::uint32_t kVectorRootExtended = 0x00000008;
constexpr std::uint32_t kVectorExtendedDiscovery = 0x00000002;
constexpr std::uint32_t kVectorDiscoveryUniverseList = 0x00000001;

// Offsets of the layers in a data packet.
constexpr std::size_t kRootPdu = 16;
// The root layer takes 22 bytes, 16 to 37 (flags and length, vector, CID), so framing starts at
// 38; its 77 bytes put the next layer at 115.
constexpr std::size_t kFramingPdu = 38;
constexpr std::size_t kDmpPdu = 115;
constexpr std::size_t kSlots = 125;  // the start code, then the levels
constexpr std::size_t kDiscoveryPdu = 112;

// Multi-byte fields are big-endian, written byte by byte so that host byte order and alignment do
// not matter.
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v >> 16));
  put16(p + 2, static_cast<std::uint16_t>(v));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(get16(p)) << 16 | get16(p + 2);
}
// Flags 0x7 and a 12-bit PDU length running to the end of the packet.
void putFlagsLength(std::uint8_t* p, std::size_t length) {
  put16(p, static_cast<std::uint16_t>(0x7000 | (length & 0x0fff)));
}
// The length must match exactly, not just fit: a packet with bytes missing or added fails here
// even when its vectors are right.
bool flagsLengthFits(const std::uint8_t* p, std::size_t length) {
  std::uint16_t v = get16(p);
  return (v & 0xf000) == 0x7000 && (v & 0x0fff) == length;
}

}  // namespace

std::array<std::uint8_t, kSacnPacketSize> encodeSacnPacket(const SacnHeader& h,
                                                           const std::uint8_t levels[kDmxSlots]) {
  std::array<std::uint8_t, kSacnPacketSize> p{};
  std::uint8_t* b = p.data();
  put16(b + 0, 0x0010);
  put16(b + 2, 0x0000);
  std::memcpy(b + 4, kAcnIdentifier, sizeof kAcnIdentifier);
  putFlagsLength(b + kRootPdu, kSacnPacketSize - kRootPdu);
  put32(b + 18, kVectorRootData);
  std::memcpy(b + 22, h.cid.data(), 16);
  putFlagsLength(b + kFramingPdu, kSacnPacketSize - kFramingPdu);
  put32(b + 40, kVectorFramingData);
  // At most 63 of the field's 64 bytes are copied, so the zero fill of the packet leaves a
  // terminator at byte 107 or earlier.
  std::memcpy(b + 44, h.sourceName.data(), std::min<std::size_t>(h.sourceName.size(), 63));
  b[108] = h.priority;
  put16(b + 109, 0);  // no synchronisation universe
  b[111] = h.sequence;
  b[112] = h.options;
  put16(b + 113, h.universe);
  putFlagsLength(b + kDmpPdu, kSacnPacketSize - kDmpPdu);
  b[117] = kVectorDmpSetProperty;
  b[118] = kDmpAddressDataType;
  put16(b + 119, 0);    // first property address
  put16(b + 121, 1);    // address increment
  put16(b + 123, 513);  // start code + 512 slots
  b[kSlots] = 0;
  // Reads 512 bytes, so the caller must supply a full universe even if it uses fewer slots.
  std::memcpy(b + kSlots + 1, levels, kDmxSlots);
  return p;
}

std::optional<SacnPacket> parseSacnPacket(const std::uint8_t* b, std::size_t size) {
  // The smallest packet holds a start code and no levels, 126 bytes; with this bound the fixed
  // offsets read below lie inside the buffer.
  if (b == nullptr || size < kSlots + 1 || size > kSacnPacketSize) return std::nullopt;
  if (get16(b) != 0x0010 || get16(b + 2) != 0) return std::nullopt;
  if (std::memcmp(b + 4, kAcnIdentifier, sizeof kAcnIdentifier) != 0) return std::nullopt;
  if (!flagsLengthFits(b + kRootPdu, size - kRootPdu) || get32(b + 18) != kVectorRootData)
    return std::nullopt;
  if (!flagsLengthFits(b + kFramingPdu, size - kFramingPdu) || get32(b + 40) != kVectorFramingData)
    return std::nullopt;
  if (!flagsLengthFits(b + kDmpPdu, size - kDmpPdu) || b[117] != kVectorDmpSetProperty ||
      b[118] != kDmpAddressDataType || get16(b + 119) != 0 || get16(b + 121) != 1)
    return std::nullopt;
  std::uint16_t count = get16(b + 123);
  // The count includes the start code and must account for the whole packet: 101 needs 125 + 101 =
  // 226 bytes. The upper bound also keeps the copy into slots within its 512 bytes.
  if (count < 1 || count > 513 || size != kSlots + count) return std::nullopt;

  SacnPacket p;
  std::memcpy(p.header.cid.data(), b + 22, 16);
  const char* name = reinterpret_cast<const char*>(b + 44);
  // strnlen stops at the end of the 64-byte field, so a name without a terminator does not run on
  // into the priority byte.
  p.header.sourceName.assign(name, strnlen(name, 64));
  p.header.priority = b[108];
  p.header.sequence = b[111];
  p.header.options = b[112];
  p.header.universe = get16(b + 113);
  if (p.header.priority > 200 || p.header.universe < 1 || p.header.universe > 63999)
    return std::nullopt;
  p.startCode = b[kSlots];
  p.slotCount = static_cast<std::uint16_t>(count - 1);
  std::memcpy(p.slots.data(), b + kSlots + 1, p.slotCount);
  return p;
}

std::vector<std::uint8_t> encodeSacnDiscovery(const SacnDiscovery& d) {
  // Universes past the first 512 are left out; a longer list needs the caller to send further
  // pages.
  const std::size_t count = std::min(d.universes.size(), kSacnDiscoveryMaxUniverses);
  const std::size_t size = 120 + 2 * count;
  std::vector<std::uint8_t> p(size, 0);
  std::uint8_t* b = p.data();
  put16(b + 0, 0x0010);
  put16(b + 2, 0x0000);
  std::memcpy(b + 4, kAcnIdentifier, sizeof kAcnIdentifier);
  putFlagsLength(b + kRootPdu, size - kRootPdu);
  put32(b + 18, kVectorRootExtended);
  std::memcpy(b + 22, d.cid.data(), 16);
  putFlagsLength(b + kFramingPdu, size - kFramingPdu);
  put32(b + 40, kVectorExtendedDiscovery);
  std::memcpy(b + 44, d.sourceName.data(), std::min<std::size_t>(d.sourceName.size(), 63));
  // 108 to 111 reserved
  putFlagsLength(b + kDiscoveryPdu, size - kDiscoveryPdu);
  put32(b + 114, kVectorDiscoveryUniverseList);
  b[118] = d.page;
  b[119] = d.lastPage;
  for (std::size_t i = 0; i < count; ++i) put16(b + 120 + 2 * i, d.universes[i]);
  return p;
}

std::optional<SacnDiscovery> parseSacnDiscovery(const std::uint8_t* b, std::size_t size) {
  // A page is 120 bytes plus two for each universe, so 120 to 1144 and even; the loop at the end
  // can then read whole pairs.
  if (b == nullptr || size < 120 || size > 120 + 2 * kSacnDiscoveryMaxUniverses || size % 2 != 0)
    return std::nullopt;
  if (get16(b) != 0x0010 || get16(b + 2) != 0) return std::nullopt;
  if (std::memcmp(b + 4, kAcnIdentifier, sizeof kAcnIdentifier) != 0) return std::nullopt;
  if (!flagsLengthFits(b + kRootPdu, size - kRootPdu) || get32(b + 18) != kVectorRootExtended)
    return std::nullopt;
  if (!flagsLengthFits(b + kFramingPdu, size - kFramingPdu) ||
      get32(b + 40) != kVectorExtendedDiscovery)
    return std::nullopt;
  // A page number may equal lastPage but not exceed it; page 0 with lastPage 0 is a list of one
  // page.
  if (!flagsLengthFits(b + kDiscoveryPdu, size - kDiscoveryPdu) ||
      get32(b + 114) != kVectorDiscoveryUniverseList || b[118] > b[119])
    return std::nullopt;
  SacnDiscovery d;
  std::memcpy(d.cid.data(), b + 22, 16);
  const char* name = reinterpret_cast<const char*>(b + 44);
  d.sourceName.assign(name, strnlen(name, 64));
  d.page = b[118];
  d.lastPage = b[119];
  for (std::size_t at = 120; at < size; at += 2) d.universes.push_back(get16(b + at));
  return d;
}

// The high and low byte form the last two parts: 63999 is 0xf9ff, giving 249 and 255.
std::string sacnMulticastAddress(std::uint16_t universe) {
  return "239.255." + std::to_string(universe >> 8) + "." + std::to_string(universe & 0xff);
}

}  // namespace dimoria::platform
