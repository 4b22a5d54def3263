// The web view: a small HTTP server (libmicrohttpd, one epoll thread) that
// serves the page, a live stream of the console's screen, output and players
// (server-sent events), and, when allowed, keys into the console.
//
// Access: a request that carries the configured token in the
// X-Dimoria-Token header may do everything the configuration allows;
// without a token only the read-only view is served, and only when the
// server listens on loopback; a token that is wrong is refused (401) on
// every path. Keys need the token and `keys = true`. Every response forbids
// outside sources through its Content-Security-Policy.
//
// Doors: a request (head and body) must arrive whole within kHeadDeadline and is at
// most kMaxHead bytes (431; a URL beyond kMaxUrl 414); each client address
// has at most kConnectionsPerAddress connections; only Host names of the
// listen address (localhost on loopback) and `web.hosts` are served (421);
// ambiguous framing (two Content-Length, any Transfer-Encoding) gets 400.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/config/config.h"
#include "platform/terminal/terminal.h"
#include "platform/web/web_frame.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace dimoria::platform {

class WebServer {
 public:
  static constexpr std::size_t kMaxHead = 3072;
  static constexpr std::size_t kMaxUrl = 1024;
  static constexpr std::size_t kMaxBody = 256;
  static constexpr auto kHeadDeadline = std::chrono::seconds(3);
  static constexpr unsigned kConnectionsPerAddress = 8;

  struct Sources {
    // Fills the frame; called on the server's own thread about 50 times a
    // second while a live view is open (never while none is), so it copies
    // under the engine mutex and returns.
    std::function<void(WebFrame&)> snapshot;
    // A key for the console's key queue; false when the queue is full.
    std::function<bool(const KeyEvent&)> sendKey;
    // Sets the grand master (0 to 100 %); empty: the page has no master.
    std::function<void(int percent)> setMaster;
  };
  struct Counters {
    std::atomic<std::uint64_t> framesBuilt{0};
    std::atomic<std::uint64_t> eventsSent{0};
    std::atomic<std::uint64_t> refused{0};  // every 4xx and 5xx answer
    std::atomic<std::uint64_t> keysSent{0};
    std::atomic<std::uint64_t> headsCut{0};  // heads that missed the deadline
    std::atomic<int> liveClients{0};
  };

  enum class Access { None, View, Full };

  // One request as a route sees it.
  struct Request {
    std::string method;
    std::string path;
    Access access = Access::None;
    std::map<std::string, std::string> params;  // the query and a form body
    std::string param(const std::string& name) const;
    bool has(const std::string& name) const { return params.count(name) != 0; }
  };
  struct Response {
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    std::string body;
  };
  // A route answers one method and path; requests with less access than
  // `least` are refused with 401 before it runs.
  struct Route {
    const char* method;
    const char* path;
    Access least;
    std::function<void(const Request&, Response&)> answer;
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

  // Whether a Host header value names this server: the listen address, the
  // address the connection came in on, localhost on loopback, or a name of
  // `web.hosts`. Empty or malformed values never do.
  bool hostAllowed(const std::string& host, const std::string& localAddress) const;

 private:
  struct Stream;
  struct Pending;
  friend struct WebServerCallbacks;

  Access access(const std::string& tokenHeader) const;
  std::vector<Route> routes();
  void answerKey(const Request& request, Response& response);
  void answerMaster(const Request& request, Response& response);
  // What the page may change (keys, the master) beyond the token:
  // `keys = true` and the rate limit; false with the refusal's status set.
  bool mayChange(Response& response);
  // One thread serves the connections and builds the frames: it runs the
  // library's event loop until `until`, or, without one, until a live view
  // opens (sleeping while nothing happens); false once stop() was asked.
  void framesLoop();
  bool serveUntil(std::optional<std::chrono::steady_clock::time_point> until);
  void cutLateHeads();

  Config::Web config_;
  Sources sources_;
  std::vector<Route> routes_;
  MHD_Daemon* daemon_ = nullptr;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;  // an eventfd that stop() writes, ending the thread's wait
  std::thread framesThread_;
  int port_ = 0;
  bool loopback_ = false;
  std::string js_;

  // The latest frame as JSON, with and without its screen, and its number;
  // `screenSequence_` is the number of the last frame whose screen changed.
  // Streams with nothing to send are suspended in `parked_` and resumed
  // when a frame is published or a keep-alive is due.
  std::mutex mutex_;
  // Whole events ("data: ...\n\n"), shared by every stream that sends them.
  std::shared_ptr<const std::string> latest_;
  std::shared_ptr<const std::string> latestWithoutScreen_;
  std::uint64_t sequence_ = 0;
  std::uint64_t screenSequence_ = 0;
  bool stopping_ = false;
  // No frame was built since the last view closed: a new view waits parked
  // for the one built when it opens, not the stale latest_.
  bool idle_ = false;
  std::vector<Stream*> parked_;

  // Connections whose request head has not arrived yet, with their socket
  // and when they were accepted. Entries leave when the head is whole or
  // the connection closes; the library closes the socket only after that.
  struct Opening {
    int fd = -1;
    std::chrono::steady_clock::time_point since;
    bool cut = false;
  };
  std::mutex openingMutex_;
  std::map<MHD_Connection*, Opening> opening_;

  // Key requests: at most kKeyBurst at once, refilled kKeysPerSecond.
  std::mutex keyMutex_;
  double keyTokens_;
  std::uint64_t keyRefillMs_ = 0;

  Counters counters_;
};

// Constant-time comparison of a presented token with the configured one.
bool tokenMatches(const std::string& presented, const std::string& expected);

// Whether `address` can be bound as a TCP listening address on `port` right
// now (the socket is closed again at once); the reason when it cannot.
bool canListenOn(const std::string& address, int port, std::string* why);

}  // namespace dimoria::platform
