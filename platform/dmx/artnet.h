// Art-Net 4 ArtDmx: one 15-bit port-address sent to unicast destinations,
// and received on one port-address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dmx/net_board.h"
#include "platform/dmx/udp_socket.h"

namespace dimoria::platform {

inline constexpr std::uint16_t kArtnetPort = 6454;
inline constexpr std::size_t kArtDmxHeaderSize = 18;
inline constexpr std::size_t kArtDmxPacketSize = kArtDmxHeaderSize + 512;
inline constexpr std::uint16_t kArtnetOpDmx = 0x5000;
inline constexpr std::uint16_t kArtnetProtocolVersion = 14;
inline constexpr std::uint8_t kArtnetFreshnessTicks = 200;  // 4 s data loss

// A full 512-slot ArtDmx packet. `portAddress` is 15 bits (Net in bits 8 to
// 14, Sub-Net and Universe in bits 0 to 7); `sequence` 0 disables
// re-ordering at the receiver, 1 to 255 count.
std::array<std::uint8_t, kArtDmxPacketSize> encodeArtDmx(std::uint16_t portAddress,
                                                         std::uint8_t sequence,
                                                         const std::uint8_t levels[512]);

// The next sequence number after `s`: 1 to 255, never 0.
std::uint8_t nextArtnetSequence(std::uint8_t s);

struct ArtDmx {
  std::uint8_t sequence = 0;
  std::uint8_t physical = 0;
  std::uint16_t portAddress = 0;
  std::uint16_t length = 0;  // 1 to 512
  std::array<std::uint8_t, 512> slots{};
};

// Parses an ArtDmx packet; nullopt for other op-codes, protocol versions
// below 14, a length of 0 or above 512, a packet shorter than its length
// or longer than 530 bytes, and a port-address with bit 15 set.
std::optional<ArtDmx> parseArtDmx(const std::uint8_t* data, std::size_t size);

struct ArtnetOptions {
  bool output = false;
  bool input = false;
  int universe = 0;
  std::vector<std::string> destinations{"127.0.0.1"};
  std::uint16_t destinationPort = kArtnetPort;
  int inputUniverse = 0;
  std::string inputAddress = "0.0.0.0";
  std::uint16_t inputPort = kArtnetPort;
};

class ArtnetBoard : public NetworkBoard {
 public:
  explicit ArtnetBoard(ArtnetOptions options) : options_(std::move(options)) {}
  ~ArtnetBoard() override { close(); }

  bool open() override;
  void close() override;

  const std::string& error() const { return error_; }
  std::uint16_t inputPort() const { return receiver_.boundPort(); }

 private:
  void sendFrame(const std::uint8_t frame[512]);
  void receiveOnce();

  ArtnetOptions options_;
  UdpSender sender_;
  UdpReceiver receiver_;
  ReceiverThread receiveThread_;
  std::uint8_t sequence_ = 0;  // sender thread
  bool open_ = false;
  std::string error_;
};

}  // namespace dimoria::platform
