// The 32 contact inputs from OSC: "/dimoria/contact/N" (N 1 to 32) with one
// integer argument, 1 closed and 0 open, received over UDP with liblo.
// Anything else is ignored and counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dmx/board.h"
#include "platform/protocols/contact_message.h"
#include "platform/config/config.h"

namespace dimoria::platform {

// The contact states, settable from any thread.
class ContactBits {
 public:
  void set(int input, bool closed);
  void read(std::uint8_t out[4]) const;

 private:
  std::atomic<std::uint32_t> bits_{0};
};

class OscContacts : public ContactSource {
 public:
  // Port 0 takes any free port (see port()).
  explicit OscContacts(int port) : port_(port) {}
  ~OscContacts() override;

  // Starts listening; false (with error()) when the port cannot be bound.
  bool open();
  void close();
  void readContacts(std::uint8_t out[4]) override { bits_.read(out); }

  // The port listened on while open.
  int port() const { return boundPort_; }
  std::uint64_t messagesIgnored() const { return ignored_.load(); }
  std::uint64_t messagesTaken() const { return taken_.load(); }
  const std::string& error() const { return error_; }

  // Called by the liblo thread.
  void message(std::string_view path, std::string_view types, std::int32_t value);

 private:
  int port_;
  int boundPort_ = 0;
  void* thread_ = nullptr;  // lo_server_thread
  ContactBits bits_;
  std::atomic<std::uint64_t> ignored_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::string error_;
};

// Contacts that never close (contacts.source = "none").
class NoContacts : public ContactSource {
 public:
  void readContacts(std::uint8_t out[4]) override { out[0] = out[1] = out[2] = out[3] = 0; }
};

// The configured contact source, started; nullptr with `error` set when it
// cannot be opened.
std::unique_ptr<ContactSource> makeContactSource(const Config& config, std::string* error);

}  // namespace dimoria::platform
