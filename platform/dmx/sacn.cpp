/*
 * Sends one DMX universe as sACN, receives and merges another, and keeps the CID that marks this
 * console as a source. open() checks the options, opens the sockets and starts the threads: output
 * frames go through sendFrame(), discovery packets through discoveryOnce(), and datagrams through
 * receiveOnce() to the merger and on to the input. The sequence number and the merger have no
 * lock, so each belongs to one thread while it runs. State is therefore set before its thread
 * starts, and threads stop before their sockets close.
 */
#include "platform/dmx/sacn.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/system/log.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

Cid randomCid() {
  std::random_device rd;
  Cid c;
  for (std::size_t i = 0; i < c.size(); i += 4) {
    std::uint32_t v = rd();
    std::memcpy(c.data() + i, &v, 4);
  }
  // The high nibble becomes 4 and the low one stays random: 0xb7 becomes 0x47.
  c[6] = static_cast<std::uint8_t>((c[6] & 0x0f) | 0x40);  // version 4
  // The top two bits become 10 and six stay random: 0xe5 becomes 0xa5.
  c[8] = static_cast<std::uint8_t>((c[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return c;
}

Cid loadOrCreateCid(const std::string& directory) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(directory) / "sacn.cid";
  {
    std::ifstream in(path, std::ios::binary);
    Cid c;
    // Exactly 16 bytes count: a shorter file fails the read, a longer one the peek.
    if (in.read(reinterpret_cast<char*>(c.data()), 16) && in.peek() == EOF) return c;
  }
  Cid c = randomCid();
  // Written beside the target and renamed over it, so an interrupted write leaves a partial
  // temporary file, not a partial sacn.cid.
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
  // A failed rename is not reported: the caller still gets the new CID, but a later start will not
  // find it.
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return c;
}

std::string defaultSourceName() {
  // Zero-filled and filled to one byte less than its size, so the name stays terminated even when
  // it is cut.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "Dimoria";
  std::string name = std::string("Dimoria@") + host;
  // "Dimoria@" takes 8 bytes, so up to 55 bytes of the host name remain.
  if (name.size() > 63) name.resize(63);
  return name;
}

bool SacnBoard::open() {
  if (open_) return true;
  error_.clear();
  std::string interfaceAddress;
  if (!options_.interface.empty()) {
    std::string why;
    auto found = findInterface(options_.interface, &why);
    if (!found) {
      error_ = "sACN: " + why;
      return false;
    }
    interfaceAddress = found->address;
  }
  if (options_.output && !openOutput(interfaceAddress)) return false;
  // open_ is still false here, so close() would do nothing and the output side has to be undone by
  // hand. Its threads stop before their sockets close, and no stream-terminated packets are sent.
  if (options_.input && !openInput(interfaceAddress)) {
    output_.stop();
    discoveryThread_.stop();
    sender_.close();
    discoverySender_.close();
    return false;
  }
  open_ = true;
  return true;
}

bool SacnBoard::openOutput(const std::string& interfaceAddress) {
  // The ranges also keep the casts to 8 and 16 bits, here and in sendFrame(), from changing the
  // values.
  if (options_.universe < 1 || options_.universe > 63999 || options_.priority < 0 ||
      options_.priority > 200) {
    error_ = "sACN universe or priority out of range";
    return false;
  }
  // Unicast destinations as given; the universe's group when there are
  // none, or when asked for besides them.
  const bool toGroup = options_.destinations.empty() || options_.multicast;
  std::vector<std::string> addresses = options_.destinations;
  if (toGroup)
    addresses.push_back(sacnMulticastAddress(static_cast<std::uint16_t>(options_.universe)));
  std::string bad;
  auto destinations = udpEndpoints(addresses, options_.destinationPort, &bad);
  if (!destinations) {
    error_ = "sACN destination is not an IP address: " + bad;
    return false;
  }
  UdpSenderOptions send;
  send.name = "sACN";
  send.interfaceAddress = interfaceAddress;
  if (!sender_.open(std::move(*destinations), send)) {
    error_ = sender_.error();
    return false;
  }
  if (options_.discovery) {
    // Discovery goes where the data goes: the discovery group with
    // multicast, the unicast receivers without it.
    std::vector<std::string> to = options_.destinations;
    if (toGroup) to.push_back(sacnMulticastAddress(kSacnDiscoveryUniverse));
    auto endpoints = udpEndpoints(to, options_.destinationPort, &bad);
    send.name = "sACN discovery";
    if (!endpoints || !discoverySender_.open(std::move(*endpoints), send)) {
      error_ = discoverySender_.error();
      sender_.close();
      return false;
    }
    // The clock's epoch lies in the past, so the thread's first turn sends at once, after a reopen
    // too.
    nextDiscovery_ = {};
    discoveryThread_.start("dmr-discovery",
                           [this](const WakeSignal& stop) { discoveryOnce(stop); });
  }
  sequence_ = 0;
  output_.start([this](const std::uint8_t frame[kDmxSlots]) { sendFrame(frame, 0); });
  return true;
}

bool SacnBoard::openInput(const std::string& interfaceAddress) {
  if (options_.inputUniverse < 1 || options_.inputUniverse > 63999) {
    error_ = "sACN input universe out of range";
    return false;
  }
  const std::string group =
      sacnMulticastAddress(static_cast<std::uint16_t>(options_.inputUniverse));
  // A group socket is bound to the group's address, so it hears that group
  // only and other receivers on this machine can join it too; a unicast
  // socket has the port to itself.
  std::string address = options_.multicastInput          ? group
                        : !options_.inputAddress.empty() ? options_.inputAddress
                        : !interfaceAddress.empty()      ? interfaceAddress
                                                         : "0.0.0.0";
  auto bindTo = udpEndpoint(address, options_.inputPort);
  if (!bindTo) {
    error_ = "sACN input address is not an IP address: " + address;
    return false;
  }
  if (!receiver_.open(*bindTo, "sACN input", options_.multicastInput) ||
      (options_.multicastInput && !receiver_.joinMulticast(group, interfaceAddress))) {
    error_ = receiver_.error();
    receiver_.close();
    return false;
  }
  // A new merger forgets the sources of an earlier open(). It is set up before the thread starts,
  // because from then on that thread alone uses it.
  merger_ = SacnMerger{};
  merger_.onEvent = [](bool warning, const std::string& text) {
    if (warning) logWarning("sACN input: " + text);
    else logNotice("sACN input: " + text);
  };
  receiveThread_.start("dmr-receive", [this](const WakeSignal& stop) { receiveOnce(stop); });
  return true;
}

void SacnBoard::close() {
  if (!open_) return;
  open_ = false;
  receiveThread_.stop();
  receiver_.close();
  discoveryThread_.stop();
  discoverySender_.close();
  if (options_.output) {
    // Once the output thread has stopped, this thread may use sender_ and sequence_ itself. The
    // last frame is repeated with the terminated option, so the levels do not change in these
    // packets.
    output_.stop();
    std::uint8_t frame[kDmxSlots];
    output_.lastFrame(frame);
    // Three copies, each with its own sequence number, so a lost datagram does not hide the end of
    // the stream.
    for (int i = 0; i < 3; ++i) sendFrame(frame, kSacnOptionTerminated);
    sender_.close();
  }
}

void SacnBoard::discoveryOnce(const WakeSignal& stop) {
  const auto now = std::chrono::steady_clock::now();
  // After the wait it returns without sending, and the next turn looks at the clock again; a stop
  // during the wait therefore sends nothing.
  if (now < nextDiscovery_) {
    stop.waitUntil(nextDiscovery_);
    return;
  }
  nextDiscovery_ = now + std::chrono::milliseconds(options_.discoveryIntervalMs);
  SacnDiscovery d;
  d.cid = options_.cid;
  d.sourceName = options_.sourceName;
  d.universes = {static_cast<std::uint16_t>(options_.universe)};
  const auto packet = encodeSacnDiscovery(d);
  discoverySender_.sendToAll(packet.data(), packet.size());
  discoveries_.fetch_add(1);
}

void SacnBoard::sendFrame(const std::uint8_t frame[kDmxSlots], std::uint8_t options) {
  SacnHeader h;
  h.cid = options_.cid;
  h.sourceName = options_.sourceName;
  h.priority = static_cast<std::uint8_t>(options_.priority);
  // Eight bits wide, so 255 is followed by 0.
  h.sequence = sequence_++;
  h.options = options;
  h.universe = static_cast<std::uint16_t>(options_.universe);
  auto packet = encodeSacnPacket(h, frame);
  const bool delivered = sender_.sendToAll(packet.data(), packet.size()) > 0;
  noteOutputSent(delivered, "sACN", sender_.lastSendError());
}

void SacnBoard::receiveOnce(const WakeSignal& stop) {
  std::uint8_t buffer[kSacnPacketSize + 1];
  const auto before = DropReport::Clock::now();
  filter_.poll(before);
  tableReplaced_.poll(before);
  tableRefused_.poll(before);
  // Nothing else needs this thread between datagrams: the merger's sources
  // time out when the next packet or levels() looks, the input's freshness
  // runs down in the tick.
  const auto reportDue =
      earliest({filter_.nextReportDue(), tableReplaced_.nextDue(), tableRefused_.nextDue()});
  UdpSource source;
  long n = receiver_.receive(buffer, sizeof buffer, waitMsUntil(reportDue, before), &source, &stop);
  if (n == UdpReceiver::kNothing) return;
  // Refused before parsing, so such a sender reaches neither the input's counters nor the merger.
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
  // One time for accept() and levels(), so both judge the sources at the same moment.
  auto now = SacnMerger::Clock::now();
  SacnMerger::TableFull full;
  const bool taken = merger_.accept(*packet, now, &full);
  // With the table full, either a listed source gave way to the newcomer or the newcomer was
  // turned away; each case has its own report.
  if (full.happened) {
    if (full.replaced) tableReplaced_.drop(full.dropped + " by " + full.newcomer);
    else tableRefused_.drop(full.newcomer);
  }
  if (!taken) {
    input_.countIgnored();
    return;
  }
  std::uint8_t levels[kDmxSlots];
  if (merger_.levels(levels, now)) input_.frameArrived(levels, kDmxSlots, kSacnFreshnessTicks);
  else input_.freshnessFromReceiver(0);  // the last source ended its stream
}

}  // namespace dimoria::platform
