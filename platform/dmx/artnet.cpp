#include "platform/dmx/artnet.h"

namespace dimoria::platform {

bool ArtnetBoard::open() {
  if (open_) return true;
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
    UdpSenderOptions send;
    send.name = "Art-Net";
    send.broadcast = true;  // nodes are often reached through the broadcast address
    if (!sender_.open(std::move(*destinations), send)) {
      error_ = sender_.error();
      return false;
    }
    sequence_ = 0;
    output_.start([this](const std::uint8_t frame[512]) { sendFrame(frame); });
  }
  if (options_.input) {
    auto bindTo = udpEndpoint(options_.inputAddress, options_.inputPort);
    if (options_.inputUniverse < 0 || options_.inputUniverse > 0x7fff || !bindTo ||
        !receiver_.open(*bindTo, "Art-Net input")) {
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

bool ArtnetBoard::fromOwnSender(const UdpEndpoint& from) const {
  // The console's own ArtDmx comes back when it sends to a broadcast
  // address or to this machine: same port as its sender, a local address.
  if (!options_.output) return false;
  const std::uint16_t port = sender_.localPort(from.family);
  return port != 0 && from.port() == port && isLocalAddress(from);
}

void ArtnetBoard::receiveOnce() {
  std::uint8_t buffer[kArtDmxPacketSize + 1];
  filter_.poll();
  UdpSource source;
  long n = receiver_.receive(buffer, sizeof buffer, 100, &source);
  if (n == UdpReceiver::kNothing) return;
  if (!filter_.allows(source.from)) return;
  if (fromOwnSender(source.from)) {
    input_.countOwn();
    return;
  }
  auto dmx = parseArtDmx(buffer, static_cast<std::size_t>(n));
  if (!dmx || dmx->portAddress != options_.inputUniverse) {
    input_.countIgnored();
    return;
  }
  input_.frameArrived(dmx->slots.data(), dmx->length, kArtnetFreshnessTicks);
}

}  // namespace dimoria::platform
