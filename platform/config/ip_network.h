// Addresses and networks as the configuration writes them: "192.168.1.20",
// "10.0.0.0/8", "::1", "fd00::/8".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dimoria::platform {

struct IpNetwork {
  int family = 0;  // 4 or 6
  std::array<std::uint8_t, 16> bytes{};
  int prefix = 0;  // leading bits that must match
};

// A numeric IPv4 or IPv6 address, optionally with "/prefix" (0 to 32 or
// 0 to 128); nullopt for anything else (host names are not looked up).
std::optional<IpNetwork> parseIpNetwork(const std::string& text);

// Whether an address (4 or 16 bytes in network order) lies in the network.
// An IPv4 address written as ::ffff:a.b.c.d counts as that IPv4 address.
bool networkContains(const IpNetwork& network, const std::uint8_t* address, std::size_t size);

// An empty list allows every address.
bool anyContains(const std::vector<IpNetwork>& networks, const std::uint8_t* address,
                 std::size_t size);

}  // namespace dimoria::platform
