// Art-Net 4 ArtDmx: one 15-bit port-address sent to unicast destinations,
// and received on one port-address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/artnet_codec.h"

namespace dimoria::platform {

struct ArtnetOptions {
  bool output = false;
  bool input = false;
  int universe = 0;
  std::vector<std::string> destinations{"127.0.0.1"};
  std::uint16_t destinationPort = kArtnetPort;
  int inputUniverse = 0;
  std::string inputAddress = "0.0.0.0";
  std::uint16_t inputPort = kArtnetPort;
  std::vector<std::string> inputAllow;  // addresses or networks; empty: anyone
};

class ArtnetBoard : public NetworkBoard {
 public:
  explicit ArtnetBoard(ArtnetOptions options)
      : options_(std::move(options)), filter_("Art-Net input", options_.inputAllow) {}
  ~ArtnetBoard() override { close(); }

  bool open() override;
  void close() override;

  std::string error() const override { return error_; }
  std::uint16_t inputPort() const { return receiver_.boundPort(); }
  std::uint64_t sendErrors() const { return sender_.sendErrors(); }
  std::uint64_t sendersRefused() const { return filter_.dropped(); }

 private:
  void sendFrame(const std::uint8_t frame[512]);
  void receiveOnce();
  bool fromOwnSender(const UdpEndpoint& from) const;

  ArtnetOptions options_;
  UdpSender sender_;
  UdpReceiver receiver_;
  ReceiverThread receiveThread_;
  SenderFilter filter_;
  std::uint8_t sequence_ = 0;  // sender thread
  bool open_ = false;
  std::string error_;
};

}  // namespace dimoria::platform
