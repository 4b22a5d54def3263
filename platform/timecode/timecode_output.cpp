/*
 * Sends the program clock out as timecode, over Art-Net or MIDI. setClock() stores a clock value
 * with the moment it was valid; a thread in run() works out the present time from the two and
 * calls the virtual frame() once for each new frame number. The thread lives strictly inside the
 * life of the destination: open() opens the destination before starting it, and close() joins it
 * before closing the destination.
 */
#include "platform/timecode/timecode_output.h"

#include <RtMidi.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dmx/udp_socket.h"

namespace dimoria::platform {

// Does not stop the thread: run() calls the virtual frame(), and by now the derived part is gone.
// Each derived destructor therefore calls close() itself, and a new output class must do the same.
TimecodeOutput::~TimecodeOutput() = default;

std::uint64_t TimecodeOutput::monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void TimecodeOutput::sleepUntilMs(std::uint64_t ms) const {
  timespec at{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  // The deadline is absolute, so going back to sleep after a signal adds no delay, and a time
  // already past returns at once.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

bool TimecodeOutput::open() {
  if (thread_.joinable()) return true;
  error_.clear();
  if (!openDestination()) return false;
  // Cleared before the thread starts; after an earlier close() it is still true and run() would
  // end at once.
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void TimecodeOutput::close() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so it cannot fall between the thread's check of its condition and its
    // sleep, where the notification would be lost.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  closeDestination();
}

// The three values change under one lock, so run() cannot pair a new clock with an old stamp.
// `nowMs` must be on the clock of monotonicMs(), because run() subtracts the two. Only a start
// notifies: a running thread looks again by itself within about 50 ms.
void TimecodeOutput::setClock(bool running, std::uint64_t clockMs, std::uint64_t nowMs) {
  bool started = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started = running && !running_;
    running_ = running;
    clockMs_ = clockMs;
    stampMs_ = nowMs;
  }
  if (started) changed_.notify_all();
}

bool TimecodeOutput::running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

std::uint64_t TimecodeOutput::clockMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clockMs_;
}

// Wakes at each frame's start of the running clock (at most 50 ms apart,
// so a stop or jump is seen at once) and sends that frame; while the clock
// stands it sleeps until setClock() starts it.
void TimecodeOutput::run() {
  pthread_setname_np(pthread_self(), "dmr-tc-out");
  const std::uint64_t frameMs = static_cast<std::uint64_t>(frameMilliseconds(rate_));
  // Frame numbers start at 0, so after -2 the first frame counts as a jump. With -1, frame 0 would
  // pass for a continuation.
  std::int64_t lastFrame = -2;
  while (!stopping_.load()) {
    bool running;
    std::uint64_t clockMs, stampMs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running = running_;
      clockMs = clockMs_;
      stampMs = stampMs_;
    }
    const std::uint64_t now = monotonicMs();
    if (!running) {
      lastFrame = -2;
      std::unique_lock<std::mutex> lock(mutex_);
      // The condition is checked before sleeping, so a start that came after the copy above is not
      // missed.
      changed_.wait(lock, [this] { return running_ || stopping_.load(); });
      continue;
    }
    // A clock of 10000 stamped at 5000 reads 10030 when it is 5030. A stamp newer than `now`
    // counts as no time passed, where the unsigned subtraction would wrap.
    const std::uint64_t program = clockMs + (now > stampMs ? now - stampMs : 0);
    const Timecode tc = fromMilliseconds(program, rate_);
    const std::int64_t n = frameNumber(tc);
    if (n != lastFrame) {
      // Going back, or skipping a number after a late wake-up, counts as a jump as well: 250 after
      // 248 does.
      frame(tc, n != lastFrame + 1, now);
      framesSent_.fetch_add(1);
      lastFrame = n;
    }
    // The next frame's start in monotonic time.
    const Timecode next = fromFrameNumber(static_cast<std::uint32_t>(n + 1), rate_);
    const std::uint64_t nextProgram = toMilliseconds(next);
    // At 25 fps, program time 10030 lies in frame 250 and the next starts at 10040, so the wait is
    // 10 ms. If the next start is not ahead, one frame length is used instead. The wait counts
    // from `now`, taken before frame(), so time spent sending is not added.
    const std::uint64_t wait = nextProgram > program ? nextProgram - program : frameMs;
    sleepUntilMs(now + (wait < 50 ? wait : 50));
  }
}

// ---- Art-Net ----

struct ArtnetTimecodeOutput::Socket {
  UdpSender sender;
};

ArtnetTimecodeOutput::ArtnetTimecodeOutput(TimecodeRate rate, std::vector<std::string> destinations,
                                           std::string interface, std::uint16_t port)
    : TimecodeOutput(rate),
      destinations_(std::move(destinations)),
      interface_(std::move(interface)),
      port_(port) {}

ArtnetTimecodeOutput::~ArtnetTimecodeOutput() { close(); }

std::string ArtnetTimecodeOutput::describe() const {
  std::string to;
  for (const auto& d : destinations_) to += (to.empty() ? "" : ", ") + d;
  return std::string("Art-Net OpTimeCode at ") + rateText(rate_) + " fps to " +
         (to.empty() ? "the broadcast address" : to);
}

bool ArtnetTimecodeOutput::openDestination() {
  NetInterface nic;
  if (!interface_.empty()) {
    std::string why;
    auto found = findInterface(interface_, &why);
    if (!found) {
      error_ = "Art-Net timecode: " + why;
      return false;
    }
    nic = *found;
  }
  std::vector<std::string> addresses = destinations_;
  // With no destinations configured, the packets go to the chosen interface's broadcast address,
  // or to the general one when no interface is known.
  if (addresses.empty()) addresses.push_back(nic.index != 0 ? nic.broadcast : "255.255.255.255");
  std::string bad;
  auto endpoints = udpEndpoints(addresses, port_, &bad);
  if (!endpoints) {
    error_ = "Art-Net timecode destination is not an IP address: " + bad;
    return false;
  }
  socket_ = std::make_unique<Socket>();
  UdpSenderOptions options;
  options.name = "Art-Net timecode";
  options.broadcast = true;
  options.interfaceAddress = nic.address;
  if (!socket_->sender.open(std::move(*endpoints), options)) {
    // Copied before the reset, which destroys the sender that holds the text.
    error_ = socket_->sender.error();
    socket_.reset();
    return false;
  }
  return true;
}

void ArtnetTimecodeOutput::closeDestination() { socket_.reset(); }

// The jump flag is not needed: each packet carries the complete time. The socket exists whenever
// this runs, as the thread ends before closeDestination().
void ArtnetTimecodeOutput::frame(const Timecode& tc, bool, std::uint64_t) {
  const auto packet = encodeArtTimeCode(tc);
  socket_->sender.sendToAll(packet.data(), packet.size());
}

// ---- MIDI Time Code ----

struct MtcOutput::Alsa {
  RtMidiOut out{RtMidi::LINUX_ALSA, "Dimoria"};
};

MtcOutput::MtcOutput(TimecodeRate rate, MidiKind kind, std::string target)
    : TimecodeOutput(rate), kind_(kind), target_(std::move(target)) {}

MtcOutput::~MtcOutput() { close(); }

std::string MtcOutput::describe() const {
  return std::string("MTC at ") + rateText(rate_) + " fps to " +
         (kind_ == MidiKind::Alsa ? "ALSA port " : "raw MIDI ") + target_;
}

bool MtcOutput::openDestination() {
  if (kind_ == MidiKind::Raw) {
    // Non-blocking: a reader that stalls costs frames, never the run.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A FIFO that nobody reads fails here too, since a non-blocking open for writing needs a
    // reader.
    if (fd_ < 0) {
      error_ = "MTC output: " + target_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (kind_ == MidiKind::Alsa && ::access("/dev/snd/seq", R_OK | W_OK) == 0) {
    try {
      auto alsa = std::make_unique<Alsa>();
      const unsigned count = alsa->out.getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        // The first port whose name contains the target is taken; an empty target matches the
        // first port there is.
        if (alsa->out.getPortName(i).find(target_) == std::string::npos) continue;
        alsa->out.openPort(i, "Dimoria MTC out");
        if (!alsa->out.isPortOpen()) break;
        // Handed over only once the port is open, so send() can take a non-null alsa_ as ready.
        alsa_ = std::move(alsa);
        return true;
      }
    } catch (const RtMidiError&) {
    }
  }
  error_ = "MTC output: no MIDI port " + target_;
  return false;
}

void MtcOutput::closeDestination() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  alsa_.reset();
}

void MtcOutput::send(const std::uint8_t* data, std::size_t size) {
  if (fd_ >= 0) {
    if (::write(fd_, data, size) < 0) {
      // A full pipe or a device that went away: this message is lost.
    }
  } else if (alsa_) {
    // An exception leaving the output thread would end the whole process.
    try {
      alsa_->out.sendMessage(data, size);
    } catch (const RtMidiError&) {
    }
  }
}

// After a jump a full frame says where the code is; then the eight quarter
// frames of each two-frame sequence go out four a frame.
void MtcOutput::frame(const Timecode& tc, bool jumped, std::uint64_t frameStartMs) {
  if (jumped) {
    const auto full = encodeMtcFullFrame(tc);
    send(full.data(), full.size());
    piece_ = 0;
  }
  // The code is held for all eight pieces, or the second half would carry digits of another frame.
  // After a jump to :10, pieces 0 to 3 go out during :10 and 4 to 7 during :11, still spelling
  // :10; the next sequence takes :12.
  if (piece_ == 0) sequence_ = tc;
  const auto pieces = encodeMtcQuarterFrames(sequence_);
  const std::uint64_t quarter = static_cast<std::uint64_t>(frameMilliseconds(rate_)) / 4;
  // At 25 fps the pieces leave 0, 10, 20 and 30 ms after the frame's start. Checking for a stop
  // between them keeps close() from waiting for the rest.
  for (int q = 0; q < 4 && !stopping(); ++q) {
    if (q > 0) sleepUntilMs(frameStartMs + q * quarter);
    send(pieces[piece_].data(), pieces[piece_].size());
    piece_ = (piece_ + 1) % 8;
  }
}

std::unique_ptr<TimecodeOutput> makeTimecodeOutput(const Config& config) {
  const Config::Timecode& t = config.timecode;
  TimecodeRate rate = TimecodeRate::Fps25;
  switch (t.fps) {
    case TimecodeFps::Fps24: rate = TimecodeRate::Fps24; break;
    case TimecodeFps::Fps2997Drop: rate = TimecodeRate::Fps2997Drop; break;
    case TimecodeFps::Fps30: rate = TimecodeRate::Fps30; break;
    // Other settings, such as Auto, send at 25 fps.
    default: break;
  }
  switch (t.send) {
    case TimecodeSendKind::None: return nullptr;
    case TimecodeSendKind::Artnet:
      return std::make_unique<ArtnetTimecodeOutput>(rate, config.artnet.destinations,
                                                    config.artnet.interface);
    case TimecodeSendKind::Mtc:
      return std::make_unique<MtcOutput>(rate, t.sendMidi, t.sendMidiTarget);
  }
  return nullptr;
}

}  // namespace dimoria::platform
