// Streaming ACN (ANSI E1.31-2016): data packets for one universe, sent to
// unicast destinations (and the universe's multicast group when asked), and
// received from any number of sources, the highest priority winning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/e131_codec.h"
#include "platform/protocols/e131_merger.h"

namespace dimoria::platform {

// The source's CID, kept in `directory`/sacn.cid (16 bytes) so receivers see
// the same source after a restart. A missing or damaged file gets a new
// version-4 UUID, written when the directory allows.
Cid loadOrCreateCid(const std::string& directory);
// A fresh version-4 UUID.
Cid randomCid();

struct SacnOptions {
  bool output = false;
  bool input = false;
  int universe = 1;
  std::vector<std::string> destinations{"127.0.0.1"};
  bool multicast = false;
  int priority = 100;
  std::uint16_t destinationPort = kSacnPort;
  int inputUniverse = 1;
  std::string inputAddress = "0.0.0.0";
  std::uint16_t inputPort = kSacnPort;
  std::vector<std::string> inputAllow;  // addresses or networks; empty: anyone
  bool joinInputMulticast = false;
  Cid cid{};
  std::string sourceName = "Dimoria";
};

class SacnBoard : public NetworkBoard {
 public:
  explicit SacnBoard(SacnOptions options)
      : options_(std::move(options)), filter_("sACN input", options_.inputAllow) {}
  ~SacnBoard() override { close(); }

  bool open() override;
  // Stops the threads; an output sends three stream-terminated packets.
  void close() override;

  std::string error() const override { return error_; }
  std::uint16_t inputPort() const { return receiver_.boundPort(); }
  std::uint64_t sendErrors() const { return sender_.sendErrors(); }
  std::uint64_t sendersRefused() const { return filter_.dropped(); }

 private:
  void sendFrame(const std::uint8_t frame[512], std::uint8_t options);
  void receiveOnce();

  SacnOptions options_;
  UdpSender sender_;
  UdpReceiver receiver_;
  ReceiverThread receiveThread_;
  SenderFilter filter_;
  SacnMerger merger_;  // receiver thread only
  std::uint8_t sequence_ = 0;  // sender thread, then close()
  bool open_ = false;
  std::string error_;
};

}  // namespace dimoria::platform
