// Small UDP sockets for the network DMX transports: numeric IPv4 or IPv6
// addresses, a sender that reaches a list of destinations and a receiver
// bound to one address and port that waits with a time-out, so its thread
// can notice a stop request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dimoria::platform {

// A resolved destination or bind address (opaque storage for sockaddr).
struct UdpEndpoint {
  alignas(8) unsigned char storage[128] = {};
  unsigned length = 0;
  int family = 0;
};

// Parses a numeric IPv4 or IPv6 address ("127.0.0.1", "::1") with a port;
// nullopt for anything else (host names are not looked up).
std::optional<UdpEndpoint> udpEndpoint(const std::string& address, std::uint16_t port);

// Every address of a list with the same port; nullopt at the first address
// that is not numeric, which `bad` then names.
std::optional<std::vector<UdpEndpoint>> udpEndpoints(const std::vector<std::string>& addresses,
                                                     std::uint16_t port, std::string* bad);

// Sends datagrams to a fixed list of destinations.
class UdpSender {
 public:
  UdpSender() = default;
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // Opens one socket per address family in use; false (with error()) when
  // the sockets cannot be created. Multicast destinations get TTL `ttl`.
  bool open(std::vector<UdpEndpoint> destinations, int multicastTtl = 1);
  void close();
  // Sends to every destination; the number that were accepted by the kernel.
  int sendToAll(const std::uint8_t* data, std::size_t size);
  const std::string& error() const { return error_; }

 private:
  int fd4_ = -1;
  int fd6_ = -1;
  std::vector<UdpEndpoint> destinations_;
  std::string error_;
};

// One bound UDP socket for receiving.
class UdpReceiver {
 public:
  UdpReceiver() = default;
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Binds with SO_REUSEADDR (several programs may listen on a DMX port).
  bool open(const UdpEndpoint& bindTo);
  // Joins an IPv4 multicast group on the default interface.
  bool joinMulticast(const std::string& group);
  void close();
  // Waits up to `timeoutMs` for one datagram; its size (0 for an empty one),
  // or kNothing on time-out or error. Datagrams longer than `capacity` come
  // back with a size above `capacity` (the excess is cut off), so callers
  // can reject them.
  static constexpr long kNothing = -1;
  long receive(std::uint8_t* buffer, std::size_t capacity, int timeoutMs);
  // The port actually bound (useful after binding port 0).
  std::uint16_t boundPort() const;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace dimoria::platform
