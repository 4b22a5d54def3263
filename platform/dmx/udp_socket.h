// Small UDP sockets for the network DMX transports and the contact input:
// numeric IPv4 or IPv6 addresses, a sender that reaches a list of
// destinations from a known local port, and a receiver bound to one address
// and port that waits for a datagram, a time-out or a WakeSignal (its
// thread's stop), and tells where each datagram came from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dmx/wake_signal.h"

namespace dimoria::platform {

// A resolved destination or bind address (opaque storage for sockaddr).
struct UdpEndpoint {
  alignas(8) unsigned char storage[128] = {};
  unsigned length = 0;
  int family = 0;

  // The numeric address without the port ("127.0.0.1", "::1").
  std::string address() const;
  std::uint16_t port() const;
  // The address as 4 or 16 bytes in network order.
  std::vector<std::uint8_t> addressBytes() const;
};

// Parses a numeric IPv4 or IPv6 address ("127.0.0.1", "::1") with a port;
// nullopt for anything else (host names are not looked up).
std::optional<UdpEndpoint> udpEndpoint(const std::string& address, std::uint16_t port);

// Every address of a list with the same port; nullopt at the first address
// that is not numeric, which `bad` then names.
std::optional<std::vector<UdpEndpoint>> udpEndpoints(const std::vector<std::string>& addresses,
                                                     std::uint16_t port, std::string* bad);

// Whether an address is one of this host's (a socket can be bound to it).
bool isLocalAddress(const UdpEndpoint& address);

// A network interface as the configuration names it: by name ("eth0") or by
// one of its IPv4 addresses.
struct NetInterface {
  std::string name;
  unsigned index = 0;
  std::string address;    // its IPv4 address
  std::string broadcast;  // its IPv4 broadcast address
};
// nullopt with `error` set when no interface has that name or address.
std::optional<NetInterface> findInterface(const std::string& nameOrAddress, std::string* error);

// Why a datagram to `to` could not leave now (no route, the interface down),
// asked of the routing table by connecting a UDP socket, which sends
// nothing; nullopt when it could. `interfaceAddress` as the sender's.
std::optional<std::string> routeProblem(const UdpEndpoint& to, const std::string& interfaceAddress);

struct UdpSenderOptions {
  // Names the transport in the log ("sACN", "Art-Net").
  std::string name = "UDP";
  int multicastTtl = 1;
  // The IPv4 address to send from and to send multicast through; empty:
  // whatever the routing table picks.
  std::string interfaceAddress;
  // Allows broadcast destinations.
  bool broadcast = false;
};

// Sends datagrams to a fixed list of destinations. Its sockets are bound
// to a local port at open, so receivers can recognise its datagrams.
class UdpSender {
 public:
  UdpSender() = default;
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // Opens one socket per address family in use; false (with error()) when
  // the sockets cannot be created or bound.
  bool open(std::vector<UdpEndpoint> destinations, const UdpSenderOptions& options = {});
  void close();
  // Sends to every destination; the number that the kernel accepted. A
  // failed send is counted; the first one is written to the log.
  int sendToAll(const std::uint8_t* data, std::size_t size);
  // The local port of the socket of `family` (AF_INET, AF_INET6); 0 when none.
  std::uint16_t localPort(int family) const;
  std::uint64_t sendErrors() const { return sendErrors_.load(std::memory_order_relaxed); }
  // errno of the latest failed send; 0 before any.
  int lastSendError() const { return lastSendError_.load(std::memory_order_relaxed); }
  const std::string& error() const { return error_; }

 private:
  int fd4_ = -1;
  int fd6_ = -1;
  std::vector<UdpEndpoint> destinations_;
  std::string name_;
  std::atomic<std::uint64_t> sendErrors_{0};
  std::atomic<int> lastSendError_{0};
  std::string error_;
};

// Where a received datagram came from.
struct UdpSource {
  UdpEndpoint from;
  unsigned interfaceIndex = 0;  // the interface it arrived on; 0 when unknown
  std::string localAddress;     // the IPv4 address it was received on (IPv4 only)
};

// One bound UDP socket for receiving (and answering).
class UdpReceiver {
 public:
  UdpReceiver() = default;
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Binds the port for this program alone; with `shared` (a multicast
  // group that other programs on this machine may also listen to) with
  // SO_REUSEADDR. `name` names the transport in the error text.
  bool open(const UdpEndpoint& bindTo, const std::string& name, bool shared = false);
  // Joins an IPv4 multicast group through the interface of `interfaceAddress`
  // (empty: the kernel's choice).
  bool joinMulticast(const std::string& group, const std::string& interfaceAddress);
  void close();
  // Waits up to `timeoutMs` (-1: no limit, only with `wake`) for one
  // datagram; its size (0 for an empty one), or kNothing on time-out, on
  // error and when `wake` is raised. Datagrams longer than `capacity` come
  // back with a size above `capacity` (the excess is cut off), so callers
  // can reject them.
  static constexpr long kNothing = -1;
  long receive(std::uint8_t* buffer, std::size_t capacity, int timeoutMs,
               UdpSource* source = nullptr, const WakeSignal* wake = nullptr);
  // Sends one datagram from this socket (an answer to a request).
  bool sendTo(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size);
  // The port actually bound (useful after binding port 0).
  std::uint16_t boundPort() const;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace dimoria::platform
