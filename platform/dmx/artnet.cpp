#include "platform/dmx/artnet.h"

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

bool ArtnetBoard::open() {
  close();
  error_.clear();
  if (options_.output) {
    if (options_.universe < 0 || options_.universe > 0x7fff) {
      error_ = "Art-Net port-address out of range";
      return false;
    }
    std::string bad;
    auto destinations = udpEndpoints(options_.destinations, options_.destinationPort, &bad);
    if (!destinations) {
      error_ = "Art-Net destination is not an IP address: " + bad;
      return false;
    }
    if (!sender_.open(std::move(*destinations))) {
      error_ = sender_.error();
      return false;
    }
    sequence_ = 0;
    output_.start([this](const std::uint8_t frame[512]) { sendFrame(frame); });
  }
  if (options_.input) {
    auto bindTo = udpEndpoint(options_.inputAddress, options_.inputPort);
    if (options_.inputUniverse < 0 || options_.inputUniverse > 0x7fff || !bindTo ||
        !receiver_.open(*bindTo)) {
      error_ = receiver_.error().empty() ? "Art-Net input address or universe is wrong"
                                         : receiver_.error();
      output_.stop();
      sender_.close();
      return false;
    }
    receiveThread_.start([this] { receiveOnce(); });
  }
  open_ = true;
  return true;
}

void ArtnetBoard::close() {
  if (!open_) return;
  open_ = false;
  receiveThread_.stop();
  receiver_.close();
  output_.stop();
  sender_.close();
}

void ArtnetBoard::sendFrame(const std::uint8_t frame[512]) {
  sequence_ = nextArtnetSequence(sequence_);
  auto packet = encodeArtDmx(static_cast<std::uint16_t>(options_.universe), sequence_, frame);
  sender_.sendToAll(packet.data(), packet.size());
}

void ArtnetBoard::receiveOnce() {
  std::uint8_t buffer[kArtDmxPacketSize + 1];
  long n = receiver_.receive(buffer, sizeof buffer, 100);
  if (n == UdpReceiver::kNothing) return;
  auto dmx = parseArtDmx(buffer, static_cast<std::size_t>(n));
  if (!dmx || dmx->portAddress != options_.inputUniverse) {
    input_.countIgnored();
    return;
  }
  input_.frameArrived(dmx->slots.data(), dmx->length, kArtnetFreshnessTicks);
}

}  // namespace dimoria::platform
