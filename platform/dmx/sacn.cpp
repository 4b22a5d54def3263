#include "platform/dmx/sacn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/system/log.h"

namespace dimoria::platform {

namespace {

constexpr std::uint8_t kAcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr std::uint32_t kVectorRootData = 0x00000004;
constexpr std::uint32_t kVectorFramingData = 0x00000002;
constexpr std::uint8_t kVectorDmpSetProperty = 0x02;
constexpr std::uint8_t kDmpAddressDataType = 0xa1;

// Offsets of the layers in a data packet.
constexpr std::size_t kRootPdu = 16;
constexpr std::size_t kFramingPdu = 38;
constexpr std::size_t kDmpPdu = 115;
constexpr std::size_t kSlots = 125;  // the start code, then the levels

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
bool flagsLengthFits(const std::uint8_t* p, std::size_t length) {
  std::uint16_t v = get16(p);
  return (v & 0xf000) == 0x7000 && (v & 0x0fff) == length;
}

}  // namespace

std::array<std::uint8_t, kSacnPacketSize> encodeSacnPacket(const SacnHeader& h,
                                                           const std::uint8_t levels[512]) {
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
  std::memcpy(b + kSlots + 1, levels, 512);
  return p;
}

std::optional<SacnPacket> parseSacnPacket(const std::uint8_t* b, std::size_t size) {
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
  if (count < 1 || count > 513 || size != kSlots + count) return std::nullopt;

  SacnPacket p;
  std::memcpy(p.header.cid.data(), b + 22, 16);
  const char* name = reinterpret_cast<const char*>(b + 44);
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

std::string sacnMulticastAddress(std::uint16_t universe) {
  return "239.255." + std::to_string(universe >> 8) + "." + std::to_string(universe & 0xff);
}

Cid randomCid() {
  std::random_device rd;
  Cid c;
  for (std::size_t i = 0; i < c.size(); i += 4) {
    std::uint32_t v = rd();
    std::memcpy(c.data() + i, &v, 4);
  }
  c[6] = static_cast<std::uint8_t>((c[6] & 0x0f) | 0x40);  // version 4
  c[8] = static_cast<std::uint8_t>((c[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return c;
}

Cid loadOrCreateCid(const std::string& directory) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / "sacn.cid";
  {
    std::ifstream in(path, std::ios::binary);
    Cid c;
    if (in.read(reinterpret_cast<char*>(c.data()), 16) && in.peek() == EOF) return c;
  }
  Cid c = randomCid();
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(c.data()), 16);
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      return c;  // kept for this run only
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return c;
}

namespace {

std::string cidText(const Cid& cid) {
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < cid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[cid[i] >> 4];
    text += hex[cid[i] & 15];
  }
  return text;
}

}  // namespace

void SacnMerger::expire(Clock::time_point now) {
  std::erase_if(sources_, [now](const Source& s) {
    if (now - s.lastSeen <= kTimeout) return false;
    logWarning("sACN input: source " + cidText(s.cid) + " timed out");
    return true;
  });
}

bool SacnMerger::accept(const SacnPacket& packet, Clock::time_point now) {
  if (packet.header.options & kSacnOptionPreview) return false;
  expire(now);
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const Source& s) { return s.cid == packet.header.cid; });
  if (packet.header.options & kSacnOptionTerminated) {
    if (it != sources_.end()) {
      logNotice("sACN input: source " + cidText(it->cid) + " ended its stream");
      sources_.erase(it);
    }
    return true;
  }
  if (it != sources_.end()) {
    // Packets up to 19 behind the last one are late duplicates.
    auto diff = static_cast<std::int8_t>(packet.header.sequence - it->sequence);
    if (diff <= 0 && diff > -20) return false;
  } else {
    if (static_cast<int>(sources_.size()) >= kSacnMaxSources) return false;
    it = sources_.insert(sources_.end(), Source{packet.header.cid, 0, 0, now, {}});
    logNotice("sACN input: source " + cidText(packet.header.cid) + " \"" +
              packet.header.sourceName + "\" appeared, priority " +
              std::to_string(packet.header.priority));
  }
  it->priority = packet.header.priority;
  it->sequence = packet.header.sequence;
  it->lastSeen = now;
  it->levels.fill(0);
  std::copy_n(packet.slots.begin(), packet.slotCount, it->levels.begin());
  return true;
}

bool SacnMerger::levels(std::uint8_t out[512], Clock::time_point now) {
  expire(now);
  if (sources_.empty()) return false;
  std::uint8_t top = 0;
  for (const Source& s : sources_) top = std::max(top, s.priority);
  std::memset(out, 0, 512);
  for (const Source& s : sources_) {
    if (s.priority != top) continue;
    for (int i = 0; i < 512; ++i) out[i] = std::max(out[i], s.levels[i]);
  }
  return true;
}

int SacnMerger::liveSources(Clock::time_point now) const {
  return static_cast<int>(std::count_if(sources_.begin(), sources_.end(), [now](const Source& s) {
    return now - s.lastSeen <= kTimeout;
  }));
}

bool SacnBoard::open() {
  close();
  error_.clear();
  if (options_.output) {
    if (options_.universe < 1 || options_.universe > 63999 || options_.priority < 0 ||
        options_.priority > 200) {
      error_ = "sACN universe or priority out of range";
      return false;
    }
    std::vector<std::string> addresses = options_.destinations;
    if (options_.multicast)
      addresses.push_back(sacnMulticastAddress(static_cast<std::uint16_t>(options_.universe)));
    std::string bad;
    auto destinations = udpEndpoints(addresses, options_.destinationPort, &bad);
    if (!destinations) {
      error_ = "sACN destination is not an IP address: " + bad;
      return false;
    }
    if (!sender_.open(std::move(*destinations))) {
      error_ = sender_.error();
      return false;
    }
    sequence_ = 0;
    output_.start([this](const std::uint8_t frame[512]) { sendFrame(frame, 0); });
  }
  if (options_.input) {
    auto bindTo = udpEndpoint(options_.inputAddress, options_.inputPort);
    if (options_.inputUniverse < 1 || options_.inputUniverse > 63999 || !bindTo ||
        !receiver_.open(*bindTo) ||
        (options_.joinInputMulticast &&
         !receiver_.joinMulticast(
             sacnMulticastAddress(static_cast<std::uint16_t>(options_.inputUniverse))))) {
      error_ = receiver_.error().empty() ? "sACN input address or universe is wrong"
                                         : receiver_.error();
      output_.stop();
      sender_.close();
      receiver_.close();
      return false;
    }
    merger_ = SacnMerger{};
    receiveThread_.start([this] { receiveOnce(); });
  }
  open_ = true;
  return true;
}

void SacnBoard::close() {
  if (!open_) return;
  open_ = false;
  receiveThread_.stop();
  receiver_.close();
  if (options_.output) {
    output_.stop();
    std::uint8_t frame[512];
    output_.lastFrame(frame);
    for (int i = 0; i < 3; ++i) sendFrame(frame, kSacnOptionTerminated);
    sender_.close();
  }
}

void SacnBoard::sendFrame(const std::uint8_t frame[512], std::uint8_t options) {
  SacnHeader h;
  h.cid = options_.cid;
  h.sourceName = options_.sourceName;
  h.priority = static_cast<std::uint8_t>(options_.priority);
  h.sequence = sequence_++;
  h.options = options;
  h.universe = static_cast<std::uint16_t>(options_.universe);
  auto packet = encodeSacnPacket(h, frame);
  sender_.sendToAll(packet.data(), packet.size());
}

void SacnBoard::receiveOnce() {
  std::uint8_t buffer[kSacnPacketSize + 1];
  long n = receiver_.receive(buffer, sizeof buffer, 100);
  if (n == UdpReceiver::kNothing) return;
  auto packet = parseSacnPacket(buffer, static_cast<std::size_t>(n));
  if (!packet || packet->header.universe != options_.inputUniverse || packet->startCode != 0) {
    input_.countIgnored();
    return;
  }
  auto now = SacnMerger::Clock::now();
  if (!merger_.accept(*packet, now)) {
    input_.countIgnored();
    return;
  }
  std::uint8_t levels[512];
  if (merger_.levels(levels, now))
    input_.frameArrived(levels, 512, kSacnFreshnessTicks);
  else
    input_.writeFreshness(0);  // the last source ended its stream
}

}  // namespace dimoria::platform
