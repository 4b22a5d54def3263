#include "platform/dmx/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dimoria::platform {

namespace {

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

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

UdpSender::~UdpSender() { close(); }

bool UdpSender::open(std::vector<UdpEndpoint> destinations, int multicastTtl) {
  close();
  destinations_ = std::move(destinations);
  for (const UdpEndpoint& d : destinations_) {
    int& fd = d.family == AF_INET ? fd4_ : fd6_;
    if (fd >= 0) continue;
    fd = ::socket(d.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error_ = errnoText("socket");
      close();
      return false;
    }
    if (d.family == AF_INET) {
      unsigned char ttl = static_cast<unsigned char>(multicastTtl);
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    }
  }
  return true;
}

void UdpSender::close() {
  if (fd4_ >= 0) ::close(fd4_);
  if (fd6_ >= 0) ::close(fd6_);
  fd4_ = fd6_ = -1;
}

int UdpSender::sendToAll(const std::uint8_t* data, std::size_t size) {
  int sent = 0;
  for (const UdpEndpoint& d : destinations_) {
    int fd = d.family == AF_INET ? fd4_ : fd6_;
    if (fd < 0) continue;
    ssize_t n = ::sendto(fd, data, size, MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr*>(d.storage), d.length);
    if (n == static_cast<ssize_t>(size)) ++sent;
  }
  return sent;
}

UdpReceiver::~UdpReceiver() { close(); }

bool UdpReceiver::open(const UdpEndpoint& bindTo) {
  close();
  fd_ = ::socket(bindTo.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errnoText("socket");
    return false;
  }
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(bindTo.storage), bindTo.length) != 0) {
    error_ = errnoText("bind");
    close();
    return false;
  }
  return true;
}

bool UdpReceiver::joinMulticast(const std::string& group) {
  ip_mreq m{};
  if (fd_ < 0 || inet_pton(AF_INET, group.c_str(), &m.imr_multiaddr) != 1) return false;
  m.imr_interface.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
    error_ = errnoText("IP_ADD_MEMBERSHIP");
    return false;
  }
  return true;
}

void UdpReceiver::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long UdpReceiver::receive(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
  if (fd_ < 0) return kNothing;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return kNothing;
  // MSG_TRUNC makes recv report the datagram's real length.
  ssize_t n = ::recv(fd_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0) return kNothing;
  return static_cast<long>(n);
}

std::uint16_t UdpReceiver::boundPort() const {
  sockaddr_storage s{};
  socklen_t len = sizeof s;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &len) != 0) return 0;
  if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&s)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&s)->sin6_port);
}

}  // namespace dimoria::platform
