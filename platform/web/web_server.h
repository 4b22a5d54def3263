// The web view: a small HTTP server on threads of its own that serves the
// page, a live stream of the console's screen, output and players
// (server-sent events), and, when allowed, keys into the console.
//
// Access: a request that carries the configured token in the
// X-Dimoria-Token header may do everything the configuration allows;
// without the token only the read-only view is served, and only when the
// server listens on loopback; a wrong token is refused (401). Keys need the
// token and `keys = true`. Every response forbids outside sources through
// its Content-Security-Policy.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/config/config.h"
#include "platform/terminal/terminal.h"
#include "platform/web/web_frame.h"

namespace httplib {
class Server;
}

namespace dimoria::platform {

class WebServer {
 public:
  struct Sources {
    // Fills the frame; called on the server's own thread about 50 times a
    // second, so it copies under the engine mutex and returns.
    std::function<void(WebFrame&)> snapshot;
    // A key for the console's key queue; false when the queue is full.
    std::function<bool(const KeyEvent&)> sendKey;
    // Sets the grand master (0 to 100 %); empty: the page has no master.
    std::function<void(int percent)> setMaster;
  };
  struct Counters {
    std::atomic<std::uint64_t> framesBuilt{0};
    std::atomic<std::uint64_t> eventsSent{0};
    std::atomic<std::uint64_t> refused{0};    // 401, 403, 413, 429, 503
    std::atomic<std::uint64_t> keysSent{0};
    std::atomic<int> liveClients{0};
  };

  WebServer(const Config::Web& config, Sources sources);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the listening address; false with the reason when it cannot be
  // had. The server then runs until stop().
  bool start(std::string* error);
  void stop();
  // The port bound (the configured one, or the one chosen for port 0).
  int port() const { return port_; }
  const Counters& counters() const { return counters_; }

 private:
  enum class Access { None, View, Full };
  Access access(const std::string& tokenHeader) const;
  // What the page may change (keys, the master): the token, `keys = true`
  // and the rate limit; false with the refusal's status set.
  bool mayChange(const std::string& tokenHeader, int* status);
  void framesLoop();

  Config::Web config_;
  Sources sources_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listenThread_;
  std::thread framesThread_;
  int port_ = 0;
  bool loopback_ = false;
  std::string js_;

  // The latest frame as JSON, with and without its screen, and its number;
  // `screenSequence_` is the number of the last frame whose screen changed.
  // The event streams wait here.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string latest_;
  std::string latestWithoutScreen_;
  std::uint64_t sequence_ = 0;
  std::uint64_t screenSequence_ = 0;
  bool stopping_ = false;

  // Key requests: at most kKeyBurst at once, refilled kKeysPerSecond.
  std::mutex keyMutex_;
  double keyTokens_;
  std::uint64_t keyRefillMs_ = 0;

  Counters counters_;
};

// Constant-time comparison of a presented token with the configured one.
bool tokenMatches(const std::string& presented, const std::string& expected);

}  // namespace dimoria::platform
