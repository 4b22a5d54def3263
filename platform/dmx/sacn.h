// Streaming ACN (ANSI E1.31-2016): data packets for one universe, sent to
// unicast destinations (and the universe's multicast group when asked), and
// received from any number of sources, the highest priority winning.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/e131_codec.h"
#include "platform/protocols/e131_merger.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

// The source's CID, kept in `directory`/sacn.cid (16 bytes, the machine's
// state directory) so receivers see the same source after a restart. A missing or damaged file gets a new
// version-4 UUID, written when the directory allows.
Cid loadOrCreateCid(const std::string& directory);
// A fresh version-4 UUID.
Cid randomCid();

struct SacnOptions {
  bool output = false;
  bool input = false;
  int universe = 1;
  // Unicast receivers; empty: the universe's multicast group.
  std::vector<std::string> destinations;
  bool multicast = false;  // with destinations: the group as well
  int priority = 100;
  std::uint16_t destinationPort = kSacnPort;
  int inputUniverse = 2;
  // The interface to send from and join groups on: a name or IPv4 address;
  // empty: the routing table's choice.
  std::string interface;
  // Input from the input universe's multicast group (a port other programs
  // may share) instead of unicast to this machine (a port of its own).
  bool multicastInput = false;
  // Where the unicast input listens; empty: the interface's address, or
  // every interface when none is given.
  std::string inputAddress;
  std::uint16_t inputPort = kSacnPort;
  std::vector<std::string> inputAllow;  // addresses or networks; empty: anyone
  Cid cid{};
  std::string sourceName = "Dimoria";
  // Universe discovery packets while the output runs.
  bool discovery = true;
  int discoveryIntervalMs = kSacnDiscoveryIntervalMs;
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
  std::uint64_t sendErrors() const { return sender_.sendErrors() + discoverySender_.sendErrors(); }
  std::uint64_t sendersRefused() const { return filter_.dropped(); }
  std::uint64_t discoveriesSent() const { return discoveries_.load(); }
  std::uint64_t sourcesReplaced() const { return tableReplaced_.count(); }

 private:
  bool openOutput(const std::string& interfaceAddress);
  bool openInput(const std::string& interfaceAddress);
  void sendFrame(const std::uint8_t frame[kDmxSlots], std::uint8_t options);
  void receiveOnce(const WakeSignal& stop);
  void discoveryOnce(const WakeSignal& stop);

  SacnOptions options_;
  UdpSender sender_;
  UdpSender discoverySender_;
  UdpReceiver receiver_;
  ReceiverThread receiveThread_;
  ReceiverThread discoveryThread_;
  std::chrono::steady_clock::time_point nextDiscovery_{};  // discovery thread only
  std::atomic<std::uint64_t> discoveries_{0};
  SenderFilter filter_;
  SacnMerger merger_;  // receiver thread only
  DropReport tableReplaced_{"sACN input: source table full (" + std::to_string(kSacnMaxSources) +
                            " sources), lowest priority replaced"};
  DropReport tableRefused_{"sACN input: source table full (" + std::to_string(kSacnMaxSources) +
                           " sources), new source of no higher priority refused"};
  std::uint8_t sequence_ = 0;  // sender thread, then close()
  bool open_ = false;
  std::string error_;
};

// "Dimoria@<hostname>", the default source name (cut to 63 bytes).
std::string defaultSourceName();

}  // namespace dimoria::platform
