#include "platform/dmx/ola_board.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>
#include <ola/network/TCPSocket.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/dmx/net_log.h"
#include "platform/system/log.h"
#include "platform/protocols/dmx_slots.h"

namespace dimoria::platform {

namespace {
void nothing() {}
}  // namespace

// Owns every libola object; they are only touched on its thread.
struct OlaBoard::Worker {
  using Clock = std::chrono::steady_clock;

  Worker(OlaBoard& board, const OlaOptions& options) : board(board), options(options) {}

  bool connect() {
    socket.reset(ola::network::TCPSocket::Connect(
        ola::network::IPV4SocketAddress(ola::network::IPV4Address::Loopback(), options.rpcPort)));
    if (!socket) return false;
    socket->SetNoDelay();
    client = std::make_unique<ola::client::OlaClient>(socket.get());
    ss.AddReadDescriptor(socket.get());
    if (!client->Setup()) {
      disconnect();
      return false;
    }
    lost = false;
    holding = false;
    closeHandler = ola::NewSingleCallback(this, &Worker::onClosed);
    client->SetCloseHandler(closeHandler);
    if (options.input) {
      client->SetDMXCallback(ola::NewCallback(this, &Worker::onDmx));
      client->RegisterUniverse(static_cast<unsigned>(options.inputUniverse), ola::client::REGISTER,
                               ola::NewSingleCallback(this, &Worker::onRegistered));
    }
    board.connected_ = true;
    return true;
  }

  void disconnect() {
    if (socket) ss.RemoveReadDescriptor(socket.get());
    if (client) client->Stop();
    client.reset();
    if (socket) socket->Close();
    socket.reset();
    // libola runs (and so frees) the close handler only when the daemon
    // closes the connection; one that never ran is ours to free.
    delete closeHandler;
    closeHandler = nullptr;
    board.connected_ = false;
    // The held input goes with the connection.
    if (holding) {
      board.input_.writeFreshness(0);
      board.input_.zero();
      holding = false;
    }
  }

  // olad's client API sends only changes, so the last frame stays fresh for
  // as long as the connection lives: once a second, well within the
  // kOlaFreshnessTicks (5 s of ticks) the freshness lasts.
  static constexpr auto kHoldEvery = std::chrono::seconds(1);
  void holdInput() {
    if (!holding) return;
    const auto now = Clock::now();
    if (now - lastHold < kHoldEvery) return;
    lastHold = now;
    board.input_.writeFreshness(kOlaFreshnessTicks);
  }

  // How long the event loop may sleep: until the next hold of the input;
  // otherwise only olad, a posted frame or close() has anything for it.
  ola::TimeInterval sleepFor() const {
    if (!holding) return ola::TimeInterval(60, 0);
    const auto left = lastHold + kHoldEvery - Clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    return ola::TimeInterval(static_cast<std::int64_t>(us > 0 ? us : 0));
  }

  // The frame sender's send (the tick's flush, the keep-alive thread): the
  // latest frame waits here for this thread, which is woken for it.
  void post(const std::uint8_t frame[kDmxSlots]) {
    {
      std::lock_guard lock(postMutex);
      std::memcpy(posted, frame, kDmxSlots);
      hasPosted = true;
    }
    kick();
  }
  bool takePosted(std::uint8_t out[kDmxSlots]) {
    std::lock_guard lock(postMutex);
    if (!hasPosted) return false;
    std::memcpy(out, posted, kDmxSlots);
    hasPosted = false;
    return true;
  }
  // Ends the event loop's wait, from any thread: Execute() is the select
  // server's one call that may come from another thread, and it wakes the
  // loop. At most one wake-up is outstanding; the loop clears the flag
  // before it looks at what there is to do.
  void kick() {
    if (!kickPending.exchange(true)) ss.Execute(ola::NewSingleCallback(&nothing));
  }

  void onClosed() {
    closeHandler = nullptr;  // a single-use callback deletes itself
    lost = true;
  }
  void onRegistered(const ola::client::Result&) {}

  void onDmx(const ola::client::DMXMetadata& meta, const ola::DmxBuffer& data) {
    if (meta.universe != static_cast<unsigned>(options.inputUniverse)) {
      board.input_.countIgnored();
      return;
    }
    std::uint8_t levels[kDmxSlots];
    unsigned length = sizeof levels;
    data.Get(levels, &length);
    board.input_.frameArrived(levels, length, kOlaFreshnessTicks);
    holding = true;
    lastHold = Clock::now();
  }

  void send(const std::uint8_t frame[kDmxSlots]) {
    ola::DmxBuffer buffer(frame, kDmxSlots);
    client->SendDMX(static_cast<unsigned>(options.outputUniverse), buffer,
                    ola::client::SendDMXArgs());
    // libola closes the channel within a write that fails, and the close
    // handler sets `lost`: a send that leaves it clear went whole to olad.
    noteOutput(!lost);
  }

  // The output reaches nobody from a lost connection until a frame goes to
  // olad again; told once each way, as the network boards do.
  void noteOutput(bool delivered) {
    if (!options.output || delivered == !board.outputFailing_.load()) return;
    board.outputFailing_.store(!delivered);
    logLine(delivered ? "OLA: the output is sent again"
                      : "OLA: the output reaches nobody: not connected to olad");
  }

  // The last frame written, on a new connection (the frame sender counts
  // the frames it posts itself).
  void sendLast() {
    std::uint8_t frame[kDmxSlots];
    takePosted(frame);  // older than the last frame, or the same
    if (!board.output_.lastFrame(frame)) {
      noteOutput(true);  // no frame waits to be sent
      return;
    }
    board.output_.countSent();
    send(frame);
  }

  void run(std::promise<bool> firstAttempt) {
    pthread_setname_np(pthread_self(), "dmr-ola");
    // A write to a daemon that just died must fail with EPIPE, not kill us.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    bool up = connect();
    firstAttempt.set_value(up);
    if (!up) return;
    if (options.output) sendLast();
    std::uint8_t frame[kDmxSlots];
    auto nextRetry = Clock::now();
    while (!stopping.load()) {
      if (!client) {
        {
          std::unique_lock lock(mutex);
          wake.wait_until(lock, nextRetry, [this] { return stopping.load(); });
        }
        if (stopping.load()) break;
        nextRetry = Clock::now() + std::chrono::milliseconds(options.retryMs);
        if (connect()) {
          board.reconnects_.fetch_add(1);
          logNotice("OLA: reconnected to olad");
          if (options.output) sendLast();
        }
        continue;
      }
      // Cleared before stopping is read again: a close() after this kicks
      // again. While there is no connection the flag stays, so posts add no
      // wake-ups to a select server that is not run.
      kickPending.store(false);
      if (stopping.load()) break;
      if (takePosted(frame)) send(frame);
      ss.RunOnce(sleepFor());
      holdInput();
      if (lost) {
        logWarning("OLA: the connection to olad was lost; retrying every " +
                   std::to_string(options.retryMs) + " ms");
        disconnect();
        noteOutput(false);
        nextRetry = Clock::now() + std::chrono::milliseconds(options.retryMs);
      }
    }
    disconnect();
  }

  OlaBoard& board;
  const OlaOptions options;
  ola::io::SelectServer ss;
  std::unique_ptr<ola::network::TCPSocket> socket;
  std::unique_ptr<ola::client::OlaClient> client;
  ola::SingleUseCallback0<void>* closeHandler = nullptr;
  bool lost = false;
  bool holding = false;  // a frame came on this connection
  Clock::time_point lastHold{};
  std::atomic<bool> stopping{false};
  std::atomic<bool> kickPending{false};
  std::mutex postMutex;
  std::uint8_t posted[kDmxSlots] = {};
  bool hasPosted = false;
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
};

OlaBoard::OlaBoard(OlaOptions options) : options_(std::move(options)) {}

OlaBoard::~OlaBoard() { close(); }

bool OlaBoard::open() {
  if (worker_) return true;
  error_.clear();
  if (options_.outputUniverse < 0 || options_.inputUniverse < 0) {
    error_ = "OLA universe out of range";
    return false;
  }
  worker_ = std::make_unique<Worker>(*this, options_);
  std::promise<bool> firstAttempt;
  std::future<bool> up = firstAttempt.get_future();
  worker_->thread = std::thread(&Worker::run, worker_.get(), std::move(firstAttempt));
  if (!up.get()) {
    worker_->thread.join();
    worker_.reset();
    error_ = "olad does not answer on 127.0.0.1:" + std::to_string(options_.rpcPort);
    return false;
  }
  // The tick's frames (and the keep-alive's while it pauses) go to the
  // worker as they come, so its thread sleeps until there is one.
  if (options_.output) {
    output_.start([w = worker_.get()](const std::uint8_t frame[kDmxSlots]) { w->post(frame); });
  }
  return true;
}

void OlaBoard::close() {
  if (!worker_) return;
  // No frame is posted to the worker after this.
  output_.stop();
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
  }
  worker_->wake.notify_one();
  worker_->kick();
  worker_->thread.join();
  worker_.reset();
}

}  // namespace dimoria::platform
