// The allowed-sender list of an input: datagrams from other addresses are
// dropped, counted and reported (once a minute while the count grows).
#pragma once

#include <string>
#include <vector>

#include "platform/config/ip_network.h"
#include "platform/dmx/net_log.h"
#include "platform/dmx/udp_socket.h"

namespace dimoria::platform {

class SenderFilter {
 public:
  // `what` names the input in the report ("sACN input"). Entries that do
  // not parse (the configuration has checked them) allow nobody.
  SenderFilter(const std::string& what, const std::vector<std::string>& allow)
      : report_(what + ": datagrams dropped from senders not in the allowed list") {
    for (const std::string& a : allow) {
      if (auto n = parseIpNetwork(a)) networks_.push_back(*n);
    }
    closed_ = networks_.empty() && !allow.empty();
  }

  // True when the sender may be heard; otherwise counts the drop.
  bool allows(const UdpEndpoint& from) {
    const auto bytes = from.addressBytes();
    if (!closed_ && anyContains(networks_, bytes.data(), bytes.size())) return true;
    report_.drop(from.address());
    return false;
  }
  // Called from the receiver's loop, which waits no longer than
  // nextReportDue(), so the minute's report goes out even when the drops
  // have stopped.
  void poll(DropReport::Clock::time_point now = DropReport::Clock::now()) { report_.poll(now); }
  std::optional<DropReport::Clock::time_point> nextReportDue() const { return report_.nextDue(); }
  std::uint64_t dropped() const { return report_.count(); }

 private:
  std::vector<IpNetwork> networks_;
  bool closed_ = false;
  DropReport report_;
};

}  // namespace dimoria::platform
