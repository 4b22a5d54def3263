// Art-Net OpTimeCode on the Art-Net port: taken from the Art-Net input of
// the board when it listens there, else from a socket of its own with the
// same bind address, interface check and allowed senders.
#pragma once

#include <string>
#include <vector>

#include "platform/dmx/artnet.h"
#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/timecode/timecode_input.h"

namespace dimoria::platform {

struct ArtnetTimecodeOptions {
  std::uint16_t port = kArtnetPort;
  std::string bindAddress;  // empty: every interface (timecode is broadcast)
  std::string interface;    // datagrams from another interface are dropped
  std::vector<std::string> allow;
  bool viaBoard = false;
};

class ArtnetTimecodeInput final : public TimecodeInput, public ArtnetTimecodeTap {
 public:
  explicit ArtnetTimecodeInput(ArtnetTimecodeOptions options)
      : options_(std::move(options)), filter_("Art-Net timecode", options_.allow) {}
  ~ArtnetTimecodeInput() override { close(); }

  bool open() override;
  void close() override;
  std::string describe() const override;
  // Receiver threads (the board's or our own).
  void timecodePacket(const std::uint8_t* data, std::size_t size) override;

  std::uint16_t boundPort() const { return receiver_.boundPort(); }

 private:
  void receiveOnce(const WakeSignal& stop);

  ArtnetTimecodeOptions options_;
  SenderFilter filter_;
  NetInterface interface_;
  UdpReceiver receiver_;
  ReceiverThread thread_;
  bool open_ = false;
};

}  // namespace dimoria::platform
