#include "platform/dmx/osc_contacts.h"

#include <lo/lo.h>

#include <string>

namespace dimoria::platform {

namespace {

int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message,
              void* user) {
  std::int32_t value = 0;
  std::string_view t = types ? types : "";
  if (t == "i" && argc == 1) value = argv[0]->i;
  static_cast<OscContacts*>(user)->message(path ? path : "", t, value);
  return 0;  // handled
}

void onError(int, const char*, const char*) {
  // Malformed datagrams are dropped by liblo; the console has no log.
}

}  // namespace

void ContactBits::set(int input, bool closed) {
  std::uint32_t mask = 1u << input;
  if (closed)
    bits_.fetch_or(mask);
  else
    bits_.fetch_and(~mask);
}

void ContactBits::read(std::uint8_t out[4]) const {
  std::uint32_t b = bits_.load();
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(b >> (8 * i));
}

OscContacts::~OscContacts() { close(); }

bool OscContacts::open() {
  close();
  if (port_ < 0 || port_ > 65535) {
    error_ = "OSC port out of range";
    return false;
  }
  std::string port = std::to_string(port_);
  lo_server_thread t =
      lo_server_thread_new_with_proto(port_ == 0 ? nullptr : port.c_str(), LO_UDP, onError);
  if (t == nullptr) {
    error_ = "cannot listen for OSC on UDP port " + port;
    return false;
  }
  // One handler for every path and type: the message is checked here.
  lo_server_thread_add_method(t, nullptr, nullptr, onMessage, this);
  if (lo_server_thread_start(t) != 0) {
    lo_server_thread_free(t);
    error_ = "cannot start the OSC thread";
    return false;
  }
  thread_ = t;
  boundPort_ = lo_server_thread_get_port(t);
  return true;
}

void OscContacts::close() {
  if (thread_ == nullptr) return;
  auto t = static_cast<lo_server_thread>(thread_);
  lo_server_thread_stop(t);
  lo_server_thread_free(t);
  thread_ = nullptr;
}

void OscContacts::message(std::string_view path, std::string_view types, std::int32_t value) {
  auto m = parseContactMessage(path, types, value);
  if (!m) {
    ignored_.fetch_add(1);
    return;
  }
  bits_.set(m->input, m->closed);
  taken_.fetch_add(1);
}

std::unique_ptr<ContactSource> makeContactSource(const Config& config, std::string* error) {
  if (config.contacts.source == ContactSourceKind::None) return std::make_unique<NoContacts>();
  auto osc = std::make_unique<OscContacts>(config.contacts.oscPort);
  if (!osc->open()) {
    if (error) *error = osc->error();
    return nullptr;
  }
  return osc;
}

}  // namespace dimoria::platform
