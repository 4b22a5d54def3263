// Streaming ACN (ANSI E1.31-2016): data packets for one universe, sent to
// unicast destinations (and the universe's multicast group when asked), and
// received from any number of sources, the highest priority winning.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/udp_socket.h"

namespace dimoria::platform {

inline constexpr std::uint16_t kSacnPort = 5568;
inline constexpr std::size_t kSacnPacketSize = 638;  // 512 slots
inline constexpr std::uint8_t kSacnOptionPreview = 0x80;
inline constexpr std::uint8_t kSacnOptionTerminated = 0x40;
inline constexpr std::uint8_t kSacnFreshnessTicks = 125;  // 2.5 s data loss
inline constexpr int kSacnMaxSources = 16;

using Cid = std::array<std::uint8_t, 16>;

struct SacnHeader {
  Cid cid{};
  std::string sourceName = "Dimoria";  // cut to 63 bytes
  std::uint8_t priority = 100;
  std::uint8_t sequence = 0;
  std::uint8_t options = 0;
  std::uint16_t universe = 1;
};

// Writes a full 512-slot data packet with start code 0.
std::array<std::uint8_t, kSacnPacketSize> encodeSacnPacket(const SacnHeader& header,
                                                           const std::uint8_t levels[512]);

struct SacnPacket {
  SacnHeader header;
  std::uint8_t startCode = 0;
  std::uint16_t slotCount = 0;  // 0 to 512, without the start code
  std::array<std::uint8_t, 512> slots{};
};

// Parses an E1.31 data packet; nullopt when anything about it is wrong
// (size, preamble, identifier, vectors, PDU lengths, address and data type,
// property address or increment, priority above 200, universe 0 or above
// 63999). A packet that parses may still carry another start code.
std::optional<SacnPacket> parseSacnPacket(const std::uint8_t* data, std::size_t size);

// The multicast group of a universe: 239.255.hi.lo.
std::string sacnMulticastAddress(std::uint16_t universe);

// The source's CID, kept in `directory`/sacn.cid (16 bytes) so receivers see
// the same source after a restart. A missing or damaged file gets a new
// version-4 UUID, written when the directory allows.
Cid loadOrCreateCid(const std::string& directory);
// A fresh version-4 UUID.
Cid randomCid();

// Receiver-side merge of several sources of one universe: the sources with
// the highest priority among those heard within the last kTimeout win; when
// several share it, their levels merge highest-takes-precedence.
class SacnMerger {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTimeout{2500};

  // Takes a parsed packet of the right universe with start code 0; false
  // when it is dropped (out of sequence, preview data, table full).
  // Stream-terminated packets remove their source and return true.
  bool accept(const SacnPacket& packet, Clock::time_point now);
  // The merged levels; false when no source is live.
  bool levels(std::uint8_t out[512], Clock::time_point now);
  int liveSources(Clock::time_point now) const;

 private:
  struct Source {
    Cid cid;
    std::uint8_t priority;
    std::uint8_t sequence;
    Clock::time_point lastSeen;
    std::array<std::uint8_t, 512> levels;
  };
  void expire(Clock::time_point now);
  std::vector<Source> sources_;
};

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
  bool joinInputMulticast = false;
  Cid cid{};
  std::string sourceName = "Dimoria";
};

class SacnBoard : public NetworkBoard {
 public:
  explicit SacnBoard(SacnOptions options) : options_(std::move(options)) {}
  ~SacnBoard() override { close(); }

  bool open() override;
  // Stops the threads; an output sends three stream-terminated packets.
  void close() override;

  const std::string& error() const { return error_; }
  std::uint16_t inputPort() const { return receiver_.boundPort(); }

 private:
  void sendFrame(const std::uint8_t frame[512], std::uint8_t options);
  void receiveOnce();

  SacnOptions options_;
  UdpSender sender_;
  UdpReceiver receiver_;
  ReceiverThread receiveThread_;
  SacnMerger merger_;  // receiver thread only
  std::uint8_t sequence_ = 0;  // sender thread, then close()
  bool open_ = false;
  std::string error_;
};

}  // namespace dimoria::platform
