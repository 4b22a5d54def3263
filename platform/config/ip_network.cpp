/*
 * Turns address text into a family, network-order bytes and a prefix length, and tests raw
 * addresses against the result. Parsing refuses malformed text and oversized prefixes, so matching
 * can rely on a prefix that fits its family.
 */
#include "platform/config/ip_network.h"

#include <arpa/inet.h>

#include <cstring>

namespace dimoria::platform {

std::optional<IpNetwork> parseIpNetwork(const std::string& text) {
  IpNetwork n;
  const auto slash = text.find('/');
  const std::string address = text.substr(0, slash);
  if (inet_pton(AF_INET, address.c_str(), n.bytes.data()) == 1) {
    n.family = 4;
    n.prefix = 32;
  } else if (inet_pton(AF_INET6, address.c_str(), n.bytes.data()) == 1) {
    n.family = 6;
    n.prefix = 128;
  } else {
    return std::nullopt;
  }
  if (slash != std::string::npos) {
    const std::string bits = text.substr(slash + 1);
    // A leading zero is refused, so "/0" passes and "/08" does not. Three digits at most keep v
    // below 1000, so it cannot overflow.
    if (bits.empty() || bits.size() > 3 || (bits.size() > 1 && bits[0] == '0')) return std::nullopt;
    int v = 0;
    for (char c : bits) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    if (v > n.prefix) return std::nullopt;
    n.prefix = v;
  }
  return n;
}

bool networkContains(const IpNetwork& network, const std::uint8_t* address, std::size_t size) {
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (network.family == 4 && size == 16 && std::memcmp(address, kMapped, 12) == 0) {
    address += 12;
    size = 4;
  }
  if ((network.family == 4 && size != 4) || (network.family == 6 && size != 16)) return false;
  const int whole = network.prefix / 8;
  // For /20 two whole bytes are compared, then four bits of the third under mask 0xf0. For /0
  // nothing is compared and the whole family matches.
  if (std::memcmp(address, network.bytes.data(), static_cast<std::size_t>(whole)) != 0)
    return false;
  const int rest = network.prefix % 8;
  // Returning here also keeps a /32 or /128 from reading one byte past the address.
  if (rest == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
  return (address[whole] & mask) == (network.bytes[static_cast<std::size_t>(whole)] & mask);
}

bool anyContains(const std::vector<IpNetwork>& networks, const std::uint8_t* address,
                 std::size_t size) {
  if (networks.empty()) return true;
  for (const IpNetwork& n : networks)
    if (networkContains(n, address, size)) return true;
  return false;
}

}  // namespace dimoria::platform
