// The 32 contact inputs from OSC: "/dimoria/contact/N" (N 1 to 32) with one
// argument, received over UDP on one address and port; on the same port the
// messages that run a show by hand (/dimoria/go, back, goto, master), handed
// to the run handler. Messages act when
// they arrive, inside bundles too (no time-tag queue); anything else is
// ignored and counted, and senders outside the allowed list are dropped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/config/config.h"
#include "platform/dmx/board.h"
#include "platform/dmx/net_board.h"
#include "platform/dmx/sender_filter.h"
#include "platform/dmx/udp_socket.h"
#include "platform/protocols/contact_message.h"
#include "platform/protocols/run_message.h"

namespace dimoria::platform {

// The contact states, settable from any thread.
class ContactBits {
 public:
  // Rings the doorbell set with setDoorbell().
  void set(int input, bool closed);
  void read(std::uint8_t out[4]) const;
  void setDoorbell(Doorbell* bell) { bell_.store(bell); }

 private:
  std::atomic<std::uint32_t> bits_{0};
  std::atomic<Doorbell*> bell_{nullptr};
};

struct OscContactOptions {
  int port = 9000;  // 0: any free port (see port())
  std::string bindAddress = "127.0.0.1";
  std::vector<std::string> allow;  // addresses or networks; empty: anyone
};

class OscContacts : public ContactSource {
 public:
  explicit OscContacts(OscContactOptions options);
  ~OscContacts() override;

  // Starts listening; false (with error()) when the port cannot be had.
  bool open();
  void close();
  void readContacts(std::uint8_t out[4]) override { bits_.read(out); }
  bool ringOnChange(Doorbell* bell) override {
    bits_.setDoorbell(bell);
    return true;
  }
  // Receives the run messages, on the receiving thread; without one they
  // are ignored and counted.
  void setRunHandler(std::function<void(const RunMessage&)> handler);

  // The port listened on while open.
  int port() const { return boundPort_; }
  std::uint64_t messagesIgnored() const { return ignored_.load(); }
  std::uint64_t messagesTaken() const { return taken_.load(); }
  std::uint64_t sendersRefused() const { return filter_.dropped(); }
  const std::string& error() const { return error_; }

 private:
  void receiveOnce(const WakeSignal& stop);

  OscContactOptions options_;
  int boundPort_ = 0;
  UdpReceiver receiver_;
  ReceiverThread thread_;
  SenderFilter filter_;
  // One datagram at a time, of any size UDP allows: a flood costs no memory
  // beyond this buffer and the socket's own.
  std::vector<std::uint8_t> buffer_;
  ContactBits bits_;
  std::mutex handlerMutex_;
  std::function<void(const RunMessage&)> runHandler_;
  std::atomic<std::uint64_t> ignored_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::string error_;
};

// Contacts that never close (contacts.source = "none").
class NoContacts : public ContactSource {
 public:
  void readContacts(std::uint8_t out[4]) override { out[0] = out[1] = out[2] = out[3] = 0; }
  bool ringOnChange(Doorbell*) override { return true; }
};

// The configured contact source, started; nullptr with `error` set when it
// cannot be opened.
std::unique_ptr<ContactSource> makeContactSource(const Config& config, std::string* error);

}  // namespace dimoria::platform
