/*
 * Wraps UDP sockets: address parsing, interface and route lookup, a sender with many destinations
 * and a receiver that another thread can wake. Addresses are parsed into UdpEndpoint, whose raw
 * storage holds a sockaddr_in or sockaddr_in6 as its family says, and go to the socket calls in
 * that form. UdpSender opens one socket per address family and shares it among the destinations;
 * UdpReceiver owns one bound socket and reads one datagram per call. A descriptor of -1 means
 * closed.
 */
#include "platform/dmx/udp_socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dmx/net_log.h"

namespace dimoria::platform {

namespace {

// The default argument reads errno at the call; a caller that does other work first saves errno
// and passes it, as UdpReceiver::open() does.
std::string errnoText(const std::string& what, int error = errno) {
  return what + ": " + std::strerror(error);
}

// Built step by step: GCC 12 at -O3 warns falsely (-Wrestrict) about
// "[" + string.
std::string endpointText(const UdpEndpoint& e) {
  std::string text;
  if (e.family == AF_INET6) text += '[';
  text += e.address();
  if (e.family == AF_INET6) text += ']';
  text += ':';
  text += std::to_string(e.port());
  return text;
}

}  // namespace

std::string UdpEndpoint::address() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(storage)->sin_addr, text, sizeof text);
  else if (family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(storage)->sin6_addr, text,
              sizeof text);
  return text;
}

std::uint16_t UdpEndpoint::port() const {
  if (family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(storage)->sin_port);
  if (family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(storage)->sin6_port);
  return 0;
}

std::vector<std::uint8_t> UdpEndpoint::addressBytes() const {
  if (family == AF_INET) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(
        &reinterpret_cast<const sockaddr_in*>(storage)->sin_addr);
    return {a, a + 4};
  }
  if (family == AF_INET6) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(
        &reinterpret_cast<const sockaddr_in6*>(storage)->sin6_addr);
    return {a, a + 16};
  }
  return {};
}

// Takes numeric addresses only, as inet_pton does no name lookup. The storage gets a ready
// sockaddr, and length is the exact size of that struct, which the socket calls expect, not the
// size of the storage.
std::optional<UdpEndpoint> udpEndpoint(const std::string& address, std::uint16_t port) {
  UdpEndpoint e;
  static_assert(sizeof(e.storage) >= sizeof(sockaddr_in6));
  sockaddr_in v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    std::memcpy(e.storage, &v4, sizeof v4);
    e.length = sizeof v4;
    e.family = AF_INET;
    return e;
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(e.storage, &v6, sizeof v6);
    e.length = sizeof v6;
    e.family = AF_INET6;
    return e;
  }
  return std::nullopt;
}

// All or nothing: the first address that does not parse goes to bad and the whole list is refused.
// Duplicates are kept, so an address given twice is sent to twice; an empty list gives an empty
// vector, not nullopt.
std::optional<std::vector<UdpEndpoint>> udpEndpoints(const std::vector<std::string>& addresses,
                                                     std::uint16_t port, std::string* bad) {
  std::vector<UdpEndpoint> endpoints;
  for (const std::string& a : addresses) {
    auto e = udpEndpoint(a, port);
    if (!e) {
      if (bad) *bad = a;
      return std::nullopt;
    }
    endpoints.push_back(*e);
  }
  return endpoints;
}

bool isLocalAddress(const UdpEndpoint& address) {
  // The copy loses its port, so the bind below tests the address alone and does not fail because
  // the port is in use.
  UdpEndpoint probe = address;
  if (probe.family == AF_INET) reinterpret_cast<sockaddr_in*>(probe.storage)->sin_port = 0;
  else if (probe.family == AF_INET6) reinterpret_cast<sockaddr_in6*>(probe.storage)->sin6_port = 0;
  else return false;
  // Binding succeeds exactly for the addresses this host has.
  int fd = ::socket(probe.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool local =
      ::bind(fd, reinterpret_cast<const sockaddr*>(probe.storage), probe.length) == 0;
  ::close(fd);
  return local;
}

// Returns the first IPv4 entry whose interface name or address matches exactly. An interface with
// several addresses has an entry for each, so its name gives the one listed first.
std::optional<NetInterface> findInterface(const std::string& nameOrAddress, std::string* error) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    if (error) *error = errnoText("getifaddrs");
    return std::nullopt;
  }
  std::optional<NetInterface> found;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    if (nameOrAddress != i->ifa_name && nameOrAddress != text) continue;
    NetInterface n;
    n.name = i->ifa_name;
    n.index = ::if_nametoindex(i->ifa_name);
    n.address = text;
    // The broadcast address from the netmask (the loopback interface has
    // none of its own: 127.255.255.255).
    std::uint32_t mask = 0xffffffffu;
    if (i->ifa_netmask != nullptr)
      mask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    in_addr b{};
    b.s_addr = htonl(ntohl(in->sin_addr.s_addr) | ~mask);
    char btext[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &b, btext, sizeof btext);
    n.broadcast = btext;
    found = n;
  }
  ::freeifaddrs(list);
  if (!found && error)
    *error = "no network interface has the name or IPv4 address " + nameOrAddress;
  return found;
}

UdpSender::~UdpSender() { close(); }

// Replaces whatever was open before. On failure both sockets are closed, also one already set up.
// An empty list succeeds without a socket, and sendToAll() then returns 0.
bool UdpSender::open(std::vector<UdpEndpoint> destinations, const UdpSenderOptions& options) {
  close();
  error_.clear();
  name_ = options.name;
  destinations_ = std::move(destinations);
  for (const UdpEndpoint& d : destinations_) {
    // A reference to the member, so the new descriptor is kept; later destinations of the same
    // family find it set and skip the setup.
    int& fd = d.family == AF_INET ? fd4_ : fd6_;
    if (fd >= 0) continue;
    fd = ::socket(d.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error_ = errnoText(name_ + ": socket");
      close();
      return false;
    }
    // Bound now, so the local port is known before the first send.
    std::optional<UdpEndpoint> local;
    if (d.family == AF_INET && !options.interfaceAddress.empty())
      local = udpEndpoint(options.interfaceAddress, 0);
    else local = udpEndpoint(d.family == AF_INET ? "0.0.0.0" : "::", 0);
    if (!local ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(local->storage), local->length) != 0) {
      error_ = local ? errnoText(name_ + ": cannot send from " + local->address())
                     : name_ + ": the interface address is not an IPv4 address";
      close();
      return false;
    }
    if (d.family == AF_INET) {
      unsigned char ttl = static_cast<unsigned char>(options.multicastTtl);
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
      // Receivers on this machine (a visualiser, olad feeding a USB
      // interface) hear the console's multicast too.
      unsigned char loop = 1;
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
      // Binding sets only the source address; the interface that multicast leaves by needs its own
      // option.
      if (!options.interfaceAddress.empty()) {
        in_addr a{};
        inet_pton(AF_INET, options.interfaceAddress.c_str(), &a);
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a);
      }
      // Linux refuses a send to a broadcast address with EACCES unless this option is set.
      if (options.broadcast) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
      }
    }
  }
  return true;
}

void UdpSender::close() {
  if (fd4_ >= 0) ::close(fd4_);
  if (fd6_ >= 0) ::close(fd6_);
  fd4_ = fd6_ = -1;
}

// Returns the number of destinations sent to, not bytes. One that fails does not stop the others.
// MSG_DONTWAIT turns a full socket buffer into a send error, so the calling thread is not held up.
int UdpSender::sendToAll(const std::uint8_t* data, std::size_t size) {
  int sent = 0;
  for (const UdpEndpoint& d : destinations_) {
    int fd = d.family == AF_INET ? fd4_ : fd6_;
    if (fd < 0) continue;
    ssize_t n = ::sendto(fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(d.storage),
                         d.length);
    if (n == static_cast<ssize_t>(size)) {
      ++sent;
      continue;
    }
    const int error = n < 0 ? errno : EMSGSIZE;
    lastSendError_.store(error, std::memory_order_relaxed);
    // fetch_add gives the count before this error, so 0 marks the first. open() does not reset it,
    // so a reopened sender does not log again.
    if (sendErrors_.fetch_add(1, std::memory_order_relaxed) == 0)
      logLine(errnoText(name_ + ": sending to " + endpointText(d) + " failed", error) +
              " (later send errors are counted, not written)");
  }
  return sent;
}

std::uint16_t UdpSender::localPort(int family) const {
  int fd = family == AF_INET ? fd4_ : family == AF_INET6 ? fd6_ : -1;
  sockaddr_storage s{};
  socklen_t len = sizeof s;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len) != 0) return 0;
  if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

UdpReceiver::~UdpReceiver() { close(); }

bool UdpReceiver::open(const UdpEndpoint& bindTo, const std::string& name, bool shared) {
  close();
  error_.clear();
  fd_ = ::socket(bindTo.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errnoText(name + ": socket");
    return false;
  }
  // A unicast port is this program's alone: without SO_REUSEADDR no other
  // program can bind it while the console listens, nor the console while
  // another program holds it.
  if (shared) {
    // Has to be set before the bind, and the other programs sharing the port must set it as well.
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (bindTo.family == AF_INET) {
    // Adds the interface and local address to each datagram as a control message, which receive()
    // reads.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
  }
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(bindTo.storage), bindTo.length) != 0) {
    const int error = errno;
    error_ = errnoText(name + ": cannot listen on UDP " + endpointText(bindTo), error);
    if (error == EADDRINUSE) error_ += " (another program holds the port)";
    if (error == EADDRNOTAVAIL) error_ += " (no interface of this machine has that address)";
    close();
    return false;
  }
  return true;
}

// Needs an open IPv4 socket. An empty interface address leaves the choice to the system; the
// membership ends when the socket is closed.
bool UdpReceiver::joinMulticast(const std::string& group, const std::string& interfaceAddress) {
  ip_mreq m{};
  if (fd_ < 0 || inet_pton(AF_INET, group.c_str(), &m.imr_multiaddr) != 1) return false;
  m.imr_interface.s_addr = htonl(INADDR_ANY);
  if (!interfaceAddress.empty() &&
      inet_pton(AF_INET, interfaceAddress.c_str(), &m.imr_interface) != 1)
    return false;
  if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
    error_ = errnoText("cannot join the multicast group " + group);
    return false;
  }
  return true;
}

void UdpReceiver::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Waits for one datagram or for the wake, whichever comes first. When both are ready the wake wins
// and the datagram stays queued for a later call. The result is the datagram's full length, which
// can exceed capacity: 700 bytes into a buffer of 600 return 700 with the first 600 stored.
long UdpReceiver::receive(std::uint8_t* buffer, std::size_t capacity, int timeoutMs,
                          UdpSource* source, const WakeSignal* wake) {
  if (wake == nullptr) {
    // Without a wake a negative timeout would make poll wait without end, so it is turned down.
    if (fd_ < 0 || timeoutMs < 0) return kNothing;
  } else {
    timeoutMs = wake->pollTimeout(timeoutMs);
  }
  // A closed socket (fd_ -1) is left out by poll: the wait is for the wake.
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake != nullptr ? wake->fd() : -1, POLLIN, 0}};
  // An error on the socket (POLLERR) is taken by the recvmsg below, so the
  // next wait does not end at once again.
  if (::poll(p, 2, timeoutMs) <= 0 || p[1].revents != 0 || p[0].revents == 0) return kNothing;
  sockaddr_storage from{};
  iovec io{buffer, capacity};
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr m{};
  m.msg_name = &from;
  m.msg_namelen = sizeof from;
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  // MSG_TRUNC makes recvmsg report the datagram's real length.
  ssize_t n = ::recvmsg(fd_, &m, MSG_TRUNC | MSG_DONTWAIT);
  // Covers a pending socket error and a datagram gone since poll, as a failed checksum can cause.
  if (n < 0) return kNothing;
  if (source != nullptr) {
    *source = UdpSource{};
    const std::size_t length = std::min<std::size_t>(m.msg_namelen, sizeof source->from.storage);
    std::memcpy(source->from.storage, &from, length);
    source->from.length = static_cast<unsigned>(length);
    source->from.family = from.ss_family;
    // IP_PKTINFO is asked for on IPv4 sockets only, so for IPv6 the interface fields keep their
    // initial values.
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      source->interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
      char text[INET_ADDRSTRLEN] = {};
      // ipi_spec_dst is the local address, also when the datagram went to a multicast group.
      inet_ntop(AF_INET, &info.ipi_spec_dst, text, sizeof text);
      source->localAddress = text;
    }
  }
  return static_cast<long>(n);
}

// Sends from the listening socket, so a reply carries the port the other side wrote to. True means
// the system took the datagram, not that it arrived.
bool UdpReceiver::sendTo(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return false;
  return ::sendto(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(to.storage),
                  to.length) == static_cast<ssize_t>(size);
}

std::uint16_t UdpReceiver::boundPort() const {
  sockaddr_storage s{};
  socklen_t len = sizeof s;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &len) != 0) return 0;
  if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

// Returns nullopt when the system has a route. connect() on a UDP socket sends no packet; it only
// looks up the route and sets the peer, so the destination sees nothing of the check.
std::optional<std::string> routeProblem(const UdpEndpoint& to,
                                        const std::string& interfaceAddress) {
  const int fd = ::socket(to.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errnoText("socket");
  int yes = 1;
  // Without it connect() to a broadcast address fails with EACCES even when there is a route.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
  if (!interfaceAddress.empty() && to.family == AF_INET) {
    in_addr local{};
    if (inet_pton(AF_INET, interfaceAddress.c_str(), &local) == 1) {
      setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr = local;
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }
  std::optional<std::string> problem;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(to.storage), to.length) != 0) {
    problem = errnoText("no route to " + to.address(), errno);
  }
  ::close(fd);
  return problem;
}

}  // namespace dimoria::platform
