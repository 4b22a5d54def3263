/*
 * Receives Art-Net timecode and hands what parses to deliver. With viaBoard set, open binds no
 * socket and the packets come in through timecodePacket from outside. Otherwise open binds a
 * receiver and starts a thread on receiveOnce, which checks sender and interface and then calls
 * the same timecodePacket.
 */
#include "platform/timecode/artnet_timecode_input.h"

namespace dimoria::platform {

bool ArtnetTimecodeInput::open() {
  if (open_) return true;
  error_.clear();
  if (options_.viaBoard) {
    open_ = true;
    return true;
  }
  interface_ = NetInterface{};
  if (!options_.interface.empty()) {
    std::string why;
    auto found = findInterface(options_.interface, &why);
    if (!found) {
      error_ = "Art-Net timecode: " + why;
      return false;
    }
    interface_ = *found;
  }
  const std::string address = options_.bindAddress.empty() ? "0.0.0.0" : options_.bindAddress;
  auto bindTo = udpEndpoint(address, options_.port);
  if (!bindTo) {
    error_ = "Art-Net timecode: not an IP address: " + address;
    return false;
  }
  if (!receiver_.open(*bindTo, "Art-Net timecode")) {
    error_ = receiver_.error();
    return false;
  }
  // The thread starts only when the socket is bound, so the failing returns above leave no thread
  // behind and open can be tried again.
  thread_.start("dmr-timecode", [this](const WakeSignal& stop) { receiveOnce(stop); });
  open_ = true;
  return true;
}

void ArtnetTimecodeInput::close() {
  if (!open_) return;
  open_ = false;
  // receiveOnce uses receiver_ on the thread, so the thread has to end before the socket is
  // closed.
  thread_.stop();
  receiver_.close();
}

std::string ArtnetTimecodeInput::describe() const {
  return "Art-Net timecode on UDP " + std::to_string(options_.port) +
         (options_.viaBoard ? " (through the Art-Net input)" : "");
}

void ArtnetTimecodeInput::receiveOnce(const WakeSignal& stop) {
  std::uint8_t buffer[64];
  const auto before = DropReport::Clock::now();
  filter_.poll(before);
  UdpSource source;
  const long n = receiver_.receive(buffer, sizeof buffer,
                                   waitMsUntil(filter_.nextReportDue(), before), &source, &stop);
  // A count above 64 would make the parser read past the end of buffer, so such a datagram is
  // dropped.
  if (n == UdpReceiver::kNothing || n > static_cast<long>(sizeof buffer)) return;
  if (!filter_.allows(source.from)) return;
  // An index of 0 on either side skips the check; only two nonzero indexes that differ drop the
  // datagram.
  if (interface_.index != 0 && source.interfaceIndex != 0 &&
      source.interfaceIndex != interface_.index) {
    return;
  }
  timecodePacket(buffer, static_cast<std::size_t>(n));
}

void ArtnetTimecodeInput::timecodePacket(const std::uint8_t* data, std::size_t size) {
  if (auto tc = parseArtTimeCode(data, size)) deliver({*tc, false});
}

}  // namespace dimoria::platform
