/*
 * Receives contact and run messages over OSC on a thread of its own. open() binds the socket and
 * starts the thread, which runs receiveOnce(). A datagram from an allowed sender is split into
 * messages: contacts land in an atomic word that read() copies out, runs go to the handler. What
 * is neither, or a run without a handler, is counted as ignored.
 */
#include "platform/dmx/osc_contacts.h"

namespace dimoria::platform {

void ContactBits::set(int input, bool closed) {
  // input must lie in 0 to 31, one bit of the word each.
  std::uint32_t mask = 1u << input;
  const std::uint32_t before = closed ? bits_.fetch_or(mask) : bits_.fetch_and(~mask);
  if (((before & mask) != 0) == closed) return;  // no change
  if (Doorbell* bell = bell_.load()) bell->ring();
}

void ContactBits::read(std::uint8_t out[4]) const {
  std::uint32_t b = bits_.load();
  // Lowest byte first: input 9 is bit 1 of out[1].
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(b >> (8 * i));
}

OscContacts::OscContacts(OscContactOptions options)
    : options_(std::move(options)), filter_("contacts", options_.allow), buffer_(65536) {}

OscContacts::~OscContacts() { close(); }

bool OscContacts::open() {
  close();
  error_.clear();
  if (options_.port < 0 || options_.port > 65535) {
    error_ = "OSC port out of range";
    return false;
  }
  auto bindTo = udpEndpoint(options_.bindAddress, static_cast<std::uint16_t>(options_.port));
  if (!bindTo) {
    error_ = "the OSC bind address is not an IP address: " + options_.bindAddress;
    return false;
  }
  if (!receiver_.open(*bindTo, "OSC")) {
    error_ = receiver_.error();
    return false;
  }
  boundPort_ = receiver_.boundPort();
  thread_.start("dmr-contacts", [this](const WakeSignal& stop) { receiveOnce(stop); });
  return true;
}

void OscContacts::close() {
  // The thread receives on the socket, so it is stopped before the socket closes.
  thread_.stop();
  receiver_.close();
}

void OscContacts::receiveOnce(const WakeSignal& stop) {
  const auto before = DropReport::Clock::now();
  filter_.poll(before);
  UdpSource source;
  const long n = receiver_.receive(buffer_.data(), buffer_.size(),
                                   waitMsUntil(filter_.nextReportDue(), before), &source, &stop);
  if (n == UdpReceiver::kNothing) return;
  if (!filter_.allows(source.from)) return;
  // A length beyond the buffer means a truncated datagram, which is dropped whole and counted
  // once.
  if (static_cast<std::size_t>(n) > buffer_.size()) {
    ignored_.fetch_add(1);
    return;
  }
  const int bad =
      forEachOscMessage(buffer_.data(), static_cast<std::size_t>(n), [this](const OscMessage& m) {
        if (auto contact = contactMessage(m)) {
          bits_.set(contact->input, contact->closed);
          taken_.fetch_add(1);
          return;
        }
        if (auto run = runMessage(m)) {
          // Held through the call, so setRunHandler() waits for a running handler; a handler that
          // calls setRunHandler() itself would deadlock.
          std::lock_guard<std::mutex> lock(handlerMutex_);
          if (runHandler_) {
            runHandler_(*run);
            taken_.fetch_add(1);
            return;
          }
        }
        ignored_.fetch_add(1);
      });
  ignored_.fetch_add(static_cast<std::uint64_t>(bad));
}

void OscContacts::setRunHandler(std::function<void(const RunMessage&)> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  runHandler_ = std::move(handler);
}

// Null means the OSC source could not open; with no source configured the caller still gets an
// object.
std::unique_ptr<ContactSource> makeContactSource(const Config& config, std::string* error) {
  if (config.contacts.source == ContactSourceKind::None) return std::make_unique<NoContacts>();
  OscContactOptions o;
  o.port = config.contacts.oscPort;
  o.bindAddress = config.contacts.oscBind;
  o.allow = config.contacts.allow;
  auto osc = std::make_unique<OscContacts>(o);
  if (!osc->open()) {
    if (error) *error = osc->error();
    return nullptr;
  }
  return osc;
}

}  // namespace dimoria::platform
