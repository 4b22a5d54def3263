/*
 * The board runs two independent paths over UDP. Outgoing frames come from the output thread, get
 * a sequence number and go to every destination; incoming datagrams are handled one at a time on
 * the receive thread, which filters them, then answers a poll, hands on timecode or merges levels
 * into the input. open() checks settings and claims sockets before it starts either thread, and
 * close() stops each thread before closing the socket it works on.
 */
#include "platform/dmx/artnet.h"

#include <sys/socket.h>

#include <algorithm>

#include "platform/dmx/net_log.h"
#include "platform/protocols/dmx_slots.h"
#include "platform/protocols/timecode.h"

namespace dimoria::platform {

bool ArtnetBoard::open() {
  if (open_) return true;
  error_.clear();
  interface_ = NetInterface{};
  if (!options_.interface.empty()) {
    std::string why;
    auto found = findInterface(options_.interface, &why);
    if (!found) {
      error_ = "Art-Net: " + why;
      return false;
    }
    interface_ = *found;
  }
  if (options_.output) {
    // sendFrame and answerPoll cast this to 16 bits unchecked, so the range must be settled here:
    // -1 would otherwise go out as 65535.
    if (options_.universe < 0 || options_.universe > 0x7fff) {
      error_ = "Art-Net port-address out of range";
      return false;
    }
    std::vector<std::string> addresses = options_.destinations;
    if (addresses.empty())
      addresses.push_back(interface_.index != 0 ? interface_.broadcast : "255.255.255.255");
    std::string bad;
    auto destinations = udpEndpoints(addresses, options_.destinationPort, &bad);
    if (!destinations) {
      error_ = "Art-Net destination is not an IP address: " + bad;
      return false;
    }
    UdpSenderOptions send;
    send.name = "Art-Net";
    send.broadcast = true;  // nodes are often reached through the broadcast address
    send.interfaceAddress = interface_.address;
    if (!sender_.open(std::move(*destinations), send)) {
      error_ = sender_.error();
      return false;
    }
  }
  if (options_.input && (options_.inputUniverse < 0 || options_.inputUniverse > 0x7fff)) {
    error_ = "Art-Net input port-address out of range";
    // The sender may already be open at this point, and close() does nothing while open_ is false,
    // so each later failure has to close it here.
    sender_.close();
    return false;
  }
  const std::string address = options_.inputAddress.empty() ? "0.0.0.0" : options_.inputAddress;
  auto bindTo = udpEndpoint(address, options_.inputPort);
  // With input the port is the console's alone; for the polls of an output
  // alone it is shared, so a visualiser on this machine can still listen.
  listening_ = bindTo && receiver_.open(*bindTo, options_.input ? "Art-Net input" : "Art-Net",
                                        !options_.input);
  // Only input makes a lost port fatal. An output-only board carries on with listening_ false and
  // starts no receive thread.
  if (!listening_) {
    const std::string why =
        bindTo ? receiver_.error() : "Art-Net input address is not an IP address: " + address;
    if (options_.input) {
      error_ = why;
      sender_.close();
      return false;
    }
    logLine(why + "; ArtPoll is not answered");
  }
  // Threads start only after the last step that can fail, so a failed open leaves none running.
  // The sequence and the merger are reset before the thread that uses them exists, which is why
  // neither needs a lock.
  if (options_.output) {
    sequence_ = 0;
    output_.start([this](const std::uint8_t frame[kDmxSlots]) { sendFrame(frame); });
  }
  merger_ = ArtnetMerger{};
  if (listening_)
    receiveThread_.start("dmr-receive", [this](const WakeSignal& stop) { receiveOnce(stop); });
  open_ = true;
  return true;
}

void ArtnetBoard::close() {
  if (!open_) return;
  open_ = false;
  // The receive thread goes first because fromOwnSender also reads sender_; the output thread must
  // likewise end before sender_ closes.
  receiveThread_.stop();
  receiver_.close();
  output_.stop();
  sender_.close();
}

void ArtnetBoard::answerPoll(const UdpSource& source) {
  const auto now = std::chrono::steady_clock::now();
  // The window is fixed, not sliding: it starts with the first poll at least a second after the
  // last window began. Pages are counted, not polls, so with both directions on, ten replies cover
  // five polls.
  if (now - replyWindow_ >= std::chrono::seconds(1)) {
    replyWindow_ = now;
    repliesInWindow_ = 0;
  }
  ArtPollReplyInfo info;
  // Without a configured interface the reply gives the local address the poll came in on. Anything
  // but IPv4 leaves the address field at its default.
  const std::string own = !interface_.address.empty() ? interface_.address : source.localAddress;
  if (auto e = udpEndpoint(own, 0); e && e->family == AF_INET) {
    const auto bytes = e->addressBytes();
    std::copy(bytes.begin(), bytes.end(), info.address.begin());
  }
  info.shortName = options_.shortName;
  info.longName = options_.longName;
  // One page for each direction in use: the output universe, then the input.
  std::vector<ArtPollReplyInfo> pages;
  if (options_.output) {
    info.sends = true;
    info.portAddress = static_cast<std::uint16_t>(options_.universe);
    pages.push_back(info);
  }
  if (options_.input) {
    // `info` still holds the output page's values, so `sends` has to be cleared. The bind index
    // follows the page's place: 2 after an output page, 1 when input is alone.
    info.sends = false;
    info.takes = true;
    info.portAddress = static_cast<std::uint16_t>(options_.inputUniverse);
    info.bindIndex = static_cast<std::uint8_t>(pages.size() + 1);
    pages.push_back(info);
  }
  for (ArtPollReplyInfo& page : pages) {
    if (repliesInWindow_ >= kRepliesPerSecond) return;
    ++repliesInWindow_;
    // The counter rises per reply sent, not per poll, and is cut to four digits for the text:
    // 12345 shows as 2345.
    page.report = "#0001 [" + std::to_string(pollsAnswered_.load() % 10000) + "] Dimoria OK";
    const auto reply = encodeArtPollReply(page);
    if (receiver_.sendTo(source.from, reply.data(), reply.size())) pollsAnswered_.fetch_add(1);
  }
}

void ArtnetBoard::sendFrame(const std::uint8_t frame[kDmxSlots]) {
  sequence_ = nextArtnetSequence(sequence_);
  auto packet = encodeArtDmx(static_cast<std::uint16_t>(options_.universe), sequence_, frame);
  // One destination reached is enough for the frame to count as delivered.
  const bool delivered = sender_.sendToAll(packet.data(), packet.size()) > 0;
  noteOutputSent(delivered, "Art-Net", sender_.lastSendError());
}

bool ArtnetBoard::fromOwnSender(const UdpEndpoint& from) const {
  // The console's own ArtDmx comes back when it sends to a broadcast
  // address or to this machine: same port as its sender, a local address.
  if (!options_.output) return false;
  // Port 0 means there is no local port to compare for that address family, so nothing can match.
  const std::uint16_t port = sender_.localPort(from.family);
  return port != 0 && from.port() == port && isLocalAddress(from);
}

void ArtnetBoard::receiveOnce(const WakeSignal& stop) {
  // The spare byte lets an oversized datagram be told from one of exactly full length.
  std::uint8_t buffer[kArtDmxPacketSize + 1];
  const auto before = DropReport::Clock::now();
  filter_.poll(before);
  // Between datagrams only the drop report can be due; the merger's
  // senders time out when the next packet looks.
  UdpSource source;
  long n = receiver_.receive(buffer, sizeof buffer, waitMsUntil(filter_.nextReportDue(), before),
                             &source, &stop);
  if (n == UdpReceiver::kNothing) return;
  if (!filter_.allows(source.from)) return;
  // The check applies only when both indexes are known; a datagram whose arrival interface was not
  // reported passes.
  if (interface_.index != 0 && source.interfaceIndex != 0 &&
      source.interfaceIndex != interface_.index) {
    input_.countIgnored();  // from another network than the configured one
    return;
  }
  // This must come before the merge, or the console's output would feed back into its own input.
  if (fromOwnSender(source.from)) {
    input_.countOwn();
    return;
  }
  if (isArtPoll(buffer, static_cast<std::size_t>(n))) {
    answerPoll(source);
    return;
  }
  // The opcode travels low byte first, at offsets 8 and 9, and the length test keeps a short
  // datagram from being judged by bytes it never filled. Without a tap, timecode falls through and
  // is counted as ignored.
  if (options_.timecodeTap != nullptr && n >= 10 && buffer[8] == (kArtnetOpTimeCode & 0xFF) &&
      buffer[9] == (kArtnetOpTimeCode >> 8)) {
    options_.timecodeTap->timecodePacket(buffer, static_cast<std::size_t>(n));
    return;
  }
  // With input off nothing is parsed, so whatever is left on an output-only board counts as
  // ignored.
  auto dmx = options_.input ? parseArtDmx(buffer, static_cast<std::size_t>(n)) : std::nullopt;
  if (!dmx || dmx->portAddress != options_.inputUniverse) {
    input_.countIgnored();
    return;
  }
  // One time stamp serves both merger calls, so a sender cannot expire between accepting its
  // packet and computing the levels.
  const auto now = ArtnetMerger::Clock::now();
  if (!merger_.accept(source.from.address(), *dmx, now)) {
    input_.countIgnored();  // a third sender while two are merged
    return;
  }
  std::uint8_t levels[kDmxSlots];
  merger_.levels(levels, now);
  input_.frameArrived(levels, kDmxSlots, kArtnetFreshnessTicks);
}

}  // namespace dimoria::platform
