#include "platform/dmx/sacn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace dimoria::platform {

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

bool SacnBoard::open() {
  if (open_) return true;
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
    UdpSenderOptions send;
    send.name = "sACN";
    if (!sender_.open(std::move(*destinations), send)) {
      error_ = sender_.error();
      return false;
    }
    sequence_ = 0;
    output_.start([this](const std::uint8_t frame[512]) { sendFrame(frame, 0); });
  }
  if (options_.input) {
    auto bindTo = udpEndpoint(options_.inputAddress, options_.inputPort);
    if (options_.inputUniverse < 1 || options_.inputUniverse > 63999 || !bindTo ||
        !receiver_.open(*bindTo, "sACN input", options_.joinInputMulticast) ||
        (options_.joinInputMulticast &&
         !receiver_.joinMulticast(
             sacnMulticastAddress(static_cast<std::uint16_t>(options_.inputUniverse)), ""))) {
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
  filter_.poll();
  UdpSource source;
  long n = receiver_.receive(buffer, sizeof buffer, 100, &source);
  if (n == UdpReceiver::kNothing) return;
  if (!filter_.allows(source.from)) return;
  auto packet = parseSacnPacket(buffer, static_cast<std::size_t>(n));
  if (packet && options_.output && packet->header.cid == options_.cid) {
    // The console's own output (multicast loopback, a destination on this
    // machine) must never feed its input: the merge would hold the stage up.
    input_.countOwn();
    return;
  }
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
