// Art-Net 4: ArtDmx of one 15-bit port-address sent to unicast nodes or
// the broadcast address and received on one port-address; ArtPoll answered
// with ArtPollReply, so Art-Net tools list the console as a node.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/artnet_codec.h"
#include "platform/protocols/artnet_merger.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

// Where the node socket hands the OpTimeCode packets it takes, after its
// interface and allowed-sender checks (receiver thread).
class ArtnetTimecodeTap {
 public:
  virtual ~ArtnetTimecodeTap() = default;
  virtual void timecodePacket(const std::uint8_t* data, std::size_t size) = 0;
};

struct ArtnetOptions {
  bool output = false;
  bool input = false;
  int universe = 0;
  // Unicast nodes; empty: the interface's broadcast address (255.255.255.255
  // without an interface).
  std::vector<std::string> destinations;
  std::uint16_t destinationPort = kArtnetPort;
  int inputUniverse = 1;
  // The interface to send from and take input on: a name or IPv4 address;
  // empty: any.
  std::string interface;
  // Where the node socket listens (input and ArtPoll); empty: every
  // interface, because ArtPoll and much ArtDmx come as broadcasts. With an
  // interface, datagrams that arrived on another one are dropped.
  std::string inputAddress;
  std::uint16_t inputPort = kArtnetPort;
  std::vector<std::string> inputAllow;  // addresses or networks; empty: anyone
  // Art-Net timecode goes here; null: it is ignored.
  ArtnetTimecodeTap* timecodeTap = nullptr;
  // The names ArtPollReply gives.
  std::string shortName = "Dimoria";
  std::string longName = "Dimoria";
};

class ArtnetBoard : public NetworkBoard {
 public:
  explicit ArtnetBoard(ArtnetOptions options)
      : options_(std::move(options)), filter_("Art-Net input", options_.inputAllow) {}
  ~ArtnetBoard() override { close(); }

  // With input, a node port that cannot be had fails the open; with output
  // only, ArtPoll is then left unanswered (and that is logged).
  bool open() override;
  void close() override;

  std::string error() const override { return error_; }
  std::uint16_t inputPort() const { return receiver_.boundPort(); }
  std::uint64_t sendErrors() const { return sender_.sendErrors(); }
  std::uint64_t sendersRefused() const { return filter_.dropped(); }
  std::uint64_t pollsAnswered() const { return pollsAnswered_.load(); }

 private:
  void sendFrame(const std::uint8_t frame[kDmxSlots]);
  void receiveOnce(const WakeSignal& stop);
  void answerPoll(const UdpSource& source);
  bool fromOwnSender(const UdpEndpoint& from) const;

  ArtnetOptions options_;
  NetInterface interface_;  // index 0: none given
  UdpSender sender_;
  UdpReceiver receiver_;
  bool listening_ = false;
  ReceiverThread receiveThread_;
  SenderFilter filter_;
  ArtnetMerger merger_;        // receiver thread only
  std::uint8_t sequence_ = 0;  // sender thread
  // Receiver thread: at most kRepliesPerSecond answers a second, so a flood
  // of polls is not amplified onto the network.
  static constexpr int kRepliesPerSecond = 10;
  std::chrono::steady_clock::time_point replyWindow_{};
  int repliesInWindow_ = 0;
  std::atomic<std::uint64_t> pollsAnswered_{0};
  bool open_ = false;
  std::string error_;
};

}  // namespace dimoria::platform
