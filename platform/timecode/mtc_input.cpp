#include "platform/timecode/mtc_input.h"

#include <RtMidi.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/log.h"

namespace dimoria::platform {

struct MtcInput::Alsa {
  RtMidiIn in{RtMidi::LINUX_ALSA, "Dimoria"};
};

namespace {

// A device that went away is looked for again this often.
constexpr int kReopenPauseMs = 1000;

bool isFifo(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

void alsaMessage(double, std::vector<unsigned char>* message, void* self) {
  if (message != nullptr && !message->empty()) {
    static_cast<MtcInput*>(self)->bytes(message->data(), message->size());
  }
}

void ignoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

MtcInput::MtcInput(MidiKind kind, std::string target) : kind_(kind), target_(std::move(target)) {}

MtcInput::~MtcInput() { close(); }

std::string MtcInput::describe() const {
  return std::string("MTC from ") + (kind_ == MidiKind::Alsa ? "ALSA port " : "raw MIDI ") +
         target_;
}

void MtcInput::bytes(const std::uint8_t* data, std::size_t size) {
  for (const MtcValue& v : reader_.feed(data, size)) deliver({v.tc, v.fullFrame});
}

bool MtcInput::openRaw() {
  // Non-blocking, so a FIFO without a writer does not hold the open.
  fd_ = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  return fd_ >= 0;
}

bool MtcInput::open() {
  if (open_) return true;
  error_.clear();
  reader_.reset();
  if (kind_ == MidiKind::Alsa) {
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
      error_ = "MTC: no ALSA sequencer (/dev/snd/seq)";
      return false;
    }
    try {
      auto alsa = std::make_unique<Alsa>();
      alsa->in.setErrorCallback(&ignoreRtMidiError, nullptr);
      const unsigned count = alsa->in.getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        if (alsa->in.getPortName(i).find(target_) == std::string::npos) continue;
        // SysEx (full frames) and timing (quarter frames) are wanted.
        alsa->in.ignoreTypes(false, false, true);
        alsa->in.setCallback(&alsaMessage, this);
        alsa->in.openPort(i, "Dimoria MTC in");
        if (!alsa->in.isPortOpen()) break;
        alsa_ = std::move(alsa);
        open_ = true;
        return true;
      }
    } catch (const RtMidiError&) {
    }
    error_ = "MTC: no ALSA MIDI port named " + target_;
    return false;
  }
  if (kind_ != MidiKind::Raw) {
    error_ = "MTC: no MIDI input";
    return false;
  }
  if (!openRaw()) {
    error_ = "MTC: " + target_ + ": " + std::strerror(errno);
    return false;
  }
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    ::close(fd_);
    fd_ = -1;
    error_ = std::string("MTC: ") + std::strerror(errno);
    return false;
  }
  thread_ = std::thread([this] { readRaw(); });
  open_ = true;
  return true;
}

// Reads until close() writes to the stop pipe. A FIFO whose writer went
// away is opened again at once: the new descriptor waits, without waking,
// for the next writer. Anything else that ended (a file, a device that went
// away) is opened again after kReopenPauseMs, without busy waiting.
void MtcInput::readRaw() {
  pthread_setname_np(pthread_self(), "dmr-mtc");
  std::uint8_t buffer[256];
  for (;;) {
    pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
    const int ready = ::poll(fds, fd_ >= 0 ? 2 : 1, fd_ >= 0 ? -1 : kReopenPauseMs);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    if (fd_ < 0) {
      openRaw();
      continue;
    }
    if (fds[1].revents == 0) continue;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      bytes(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      const bool writerLeft = n == 0 && isFifo(fd_);
      ::close(fd_);
      fd_ = -1;
      if (writerLeft) openRaw();
    }
  }
}

void MtcInput::close() {
  if (!open_) return;
  open_ = false;
  if (alsa_) {
    try {
      alsa_->in.cancelCallback();
      alsa_->in.closePort();
    } catch (const RtMidiError&) {
    }
    alsa_.reset();
  }
  if (thread_.joinable()) {
    const char stop = 1;
    if (::write(stopPipe_[1], &stop, 1) < 0) logWarning("MTC: cannot stop the reader");
    thread_.join();
  }
  for (int& fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace dimoria::platform
