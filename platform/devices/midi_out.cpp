/*
 * Delivers MIDI one byte at a time to a raw descriptor or an ALSA sequencer port, with
 * `makeMidiOut` picking the output from the config. A caller opens the output and then sends
 * bytes; the raw output writes each one straight through. The ALSA output runs them through
 * `gatherMidiMessage`, which keeps the unfinished message in `pending_` between calls. Both
 * `open()` methods close first, so a second open starts afresh.
 */
#include "platform/devices/midi_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <RtMidi.h>

#include <cerrno>
#include <thread>

#include "platform/devices/timed_write.h"

namespace dimoria::platform {

// ---- raw: ------------------------------------------------------------------

RawMidiOut::RawMidiOut(std::string path) : path_(std::move(path)) {}

RawMidiOut::~RawMidiOut() { close(); }

bool RawMidiOut::open() {
  close();
  if (path_.empty()) return false;
  int fd;
  do {
    // O_NONBLOCK keeps both this open and later writes from hanging, which leaves all waiting to
    // `writeWithin` and its limit.
    fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Set only after the checks, so a failed open leaves `fd_` at -1 and `sendByte` refuses.
  fd_ = fd;
  return true;
}

bool RawMidiOut::sendByte(std::uint8_t byte, std::chrono::milliseconds wait) {
  if (fd_ < 0) return false;
  const WriteResult r = writeWithin(fd_, &byte, 1, wait);
  return r.written == 1;
}

void RawMidiOut::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- alsa: -----------------------------------------------------------------

namespace {

// RtMidi reports send failures as warnings through this callback; without
// it they would go to stderr, over the console's screen.
void noteRtMidiError(RtMidiError::Type, const std::string&, void* failed) {
  *static_cast<bool*>(failed) = true;
}

}  // namespace

// Lives on the heap because RtMidi keeps a pointer to `failed`; moving the `unique_ptr` in
// `open()` leaves that address unchanged.
struct AlsaMidiOut::Port {
  RtMidiOut out;
  bool failed = false;
  explicit Port() : out(RtMidi::LINUX_ALSA, "Dimoria") {}
};

AlsaMidiOut::AlsaMidiOut(std::string portText) : portText_(std::move(portText)) {}

AlsaMidiOut::~AlsaMidiOut() { close(); }

bool AlsaMidiOut::open() {
  close();
  // Without the sequencer device RtMidi could only fail, noisily.
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
  try {
    auto port = std::make_unique<Port>();
    port->out.setErrorCallback(&noteRtMidiError, &port->failed);
    const unsigned count = port->out.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      const std::string name = port->out.getPortName(i);
      // With a callback set, errors show up in the flag, so it is read after the calls that
      // matter.
      if (port->failed) return false;
      if (name.find(portText_) == std::string::npos) continue;
      port->out.openPort(i, "Dimoria MIDI out");
      if (port->failed || !port->out.isPortOpen()) return false;
      port_ = std::move(port);
      return true;
    }
  } catch (const RtMidiError&) {
  }
  return false;
}

bool AlsaMidiOut::sendByte(std::uint8_t byte, std::chrono::milliseconds wait) {
  if (!port_) return false;
  // A real-time byte gets its own buffer so that it can pass through an unfinished message: 90 F8
  // 3C 7F sends F8 at once and 90 3C 7F later.
  std::vector<std::uint8_t> realTime;
  if (byte >= 0xF8) {
    realTime.assign(1, byte);
  } else if (!gatherMidiMessage(pending_, byte)) {
    // True means the byte was taken, even if it was a stray one that the framer dropped.
    return true;
  }
  const std::vector<std::uint8_t>& message = realTime.empty() ? pending_ : realTime;
  // A full sequencer queue is the ALSA form of "not ready": try again until
  // the deadline.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The callback only ever sets the flag, so each attempt has to clear it.
    port_->failed = false;
    try {
      port_->out.sendMessage(message.data(), message.size());
    } catch (const RtMidiError&) {
      port_->failed = true;
    }
    if (!port_->failed) break;
    // Checked after the attempt, so a zero wait still tries once. On a time-out the whole message
    // is lost: the next framed byte clears it from `pending_`.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void AlsaMidiOut::close() {
  port_.reset();
  // Half a message must not be completed by bytes sent after a reopen.
  pending_.clear();
}

// ---- message framing ---------------------------------------------------------

namespace {

// Bytes in a message that starts with `status` (0 = up to F7).
std::size_t messageLength(std::uint8_t status) {
  // The mask picks out C0 to DF: C2 & E0 is C0, two bytes; 90 & E0 is 80, three bytes.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  switch (status) {
    case 0xF0: return 0;
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
  }
}

constexpr std::size_t kLongestSysEx = 1024;

}  // namespace

bool gatherMidiMessage(std::vector<std::uint8_t>& message, std::uint8_t byte) {
  if (!message.empty()) {
    const std::size_t want = messageLength(message.front());
    const bool done =
        want == 0 ? message.back() == 0xF7 && message.size() > 1 : message.size() >= want;
    // A finished message stays in place for the caller to read and is removed only here, on the
    // next call. There is no running status: after C0 01, a further 02 is dropped.
    if (done) message.clear();
  }
  if (byte >= 0xF8) return false;  // real-time bytes are sent by the caller
  if (byte == 0xF7) {
    if (message.empty() || message.front() != 0xF0) return false;
    message.push_back(byte);
    return true;
  }
  if (byte & 0x80) {
    message.assign(1, byte);  // a status byte starts a new message
  } else {
    if (message.empty()) return false;  // a data byte with no status: dropped
    message.push_back(byte);
    if (message.front() == 0xF0 && message.size() > kLongestSysEx) {
      // The rest of an overlong message falls away too, since its data bytes and F7 now find no
      // status.
      message.clear();
      return false;
    }
  }
  const std::size_t want = messageLength(message.front());
  return want != 0 && message.size() == want;
}

// ---- choice ------------------------------------------------------------------

std::unique_ptr<MidiOut> makeMidiOut(const Config::Midi& midi) {
  switch (midi.kind) {
    case MidiKind::Alsa: return std::make_unique<AlsaMidiOut>(midi.target);
    case MidiKind::Raw: return std::make_unique<RawMidiOut>(midi.target);
    case MidiKind::None: break;
  }
  return std::make_unique<NoMidiOut>();
}

}  // namespace dimoria::platform
