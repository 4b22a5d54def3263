#include "platform/web/web_server.h"

#include <sys/socket.h>
#include <fcntl.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "platform/terminal/palette.h"
#include "platform/web/web_page.h"

namespace dimoria::platform {
namespace {

constexpr const char* kTokenHeader = "X-Dimoria-Token";
constexpr std::size_t kMaxPayload = 256;
constexpr double kKeyBurst = 20;
constexpr double kKeysPerSecond = 50;
// A stream that has nothing new sends a comment this often, so a client
// that went away is found out.
constexpr auto kKeepAlive = std::chrono::seconds(1);
constexpr auto kFramePeriod = std::chrono::milliseconds(20);

const char kCsp[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::uint64_t nowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::string paletteJs() {
  std::string out = "[";
  for (int i = 0; i < 16; ++i) {
    const Rgb c = paletteRgb(i);
    char colour[16];
    std::snprintf(colour, sizeof colour, "\"#%02x%02x%02x\"", c.r, c.g, c.b);
    if (i) out += ',';
    out += colour;
  }
  return out + "]";
}

// A whole decimal number of at most `digits` digits; -1 otherwise.
long parseNumber(const std::string& text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The listening socket: no SO_REUSEPORT, so no other program can bind the
// same port beside the console; close-on-exec like every descriptor.
void socketOptions(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  fcntl(sock, F_SETFD, FD_CLOEXEC);
}

}  // namespace

bool tokenMatches(const std::string& presented, const std::string& expected) {
  if (expected.empty()) return false;
  // Every byte of the longer of the two is looked at, whatever matches.
  const std::size_t n = std::max(presented.size(), expected.size());
  unsigned char diff = presented.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
    const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    diff |= static_cast<unsigned char>(a ^ b);
  }
  return diff == 0;
}

WebServer::WebServer(const Config::Web& config, Sources sources)
    : config_(config), sources_(std::move(sources)), keyTokens_(kKeyBurst) {
  loopback_ = isLoopbackAddress(config_.address);
  js_ = kWebPageJs;
  const auto at = js_.find("__PALETTE__");
  if (at != std::string::npos) js_.replace(at, 11, paletteJs());
}

WebServer::~WebServer() { stop(); }

WebServer::Access WebServer::access(const std::string& tokenHeader) const {
  if (tokenHeader.empty()) return loopback_ ? Access::View : Access::None;
  return tokenMatches(tokenHeader, config_.token) ? Access::Full : Access::None;
}

bool WebServer::start(std::string* error) {
  server_ = std::make_unique<httplib::Server>();
  httplib::Server& svr = *server_;
  svr.set_socket_options(socketOptions);
  svr.set_payload_max_length(kMaxPayload);
  svr.set_read_timeout(2, 0);
  svr.set_write_timeout(1, 0);
  // One request a connection: no connection waits for a next request.
  svr.set_keep_alive_max_count(1);
  // One thread per live stream plus a few for the page and the keys.
  const std::size_t threads = static_cast<std::size_t>(config_.maxClients) + 4;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  svr.set_default_headers({{"Content-Security-Policy", kCsp},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"},
                           {"Cache-Control", "no-store"}});

  svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kWebPageHtml, "text/html; charset=utf-8");
  });
  svr.Get("/app.css", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kWebPageCss, "text/css; charset=utf-8");
  });
  svr.Get("/app.js", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(js_, "text/javascript; charset=utf-8");
  });
  svr.Get("/info", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("{\"keys\":") + (config_.keys ? "true" : "false") + "}",
                    "application/json");
  });

  svr.Get("/events", [this](const httplib::Request& req, httplib::Response& res) {
    if (access(req.get_header_value(kTokenHeader)) == Access::None) {
      ++counters_.refused;
      res.status = 401;
      return;
    }
    if (counters_.liveClients.fetch_add(1) >= config_.maxClients) {
      --counters_.liveClients;
      ++counters_.refused;
      res.status = 503;
      return;
    }
    auto sent = std::make_shared<std::uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, sent](std::size_t, httplib::DataSink& sink) {
          std::string event;
          {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, kKeepAlive, [&] { return stopping_ || sequence_ != *sent; });
            if (stopping_) return false;
            if (sequence_ != *sent) {
              // A stream that has every screen since the last change gets
              // the frame without it.
              const bool screenKnown = *sent != 0 && *sent >= screenSequence_;
              *sent = sequence_;
              event = "data: " + (screenKnown ? latestWithoutScreen_ : latest_) + "\n\n";
            }
          }
          if (event.empty()) event = ": keep-alive\n\n";
          // A client that does not read is dropped when the write times out.
          if (!sink.write(event.data(), event.size())) return false;
          ++counters_.eventsSent;
          return true;
        },
        [this](bool) { --counters_.liveClients; });
  });

  svr.Post("/key", [this](const httplib::Request& req, httplib::Response& res) {
    if (access(req.get_header_value(kTokenHeader)) != Access::Full) {
      ++counters_.refused;
      res.status = 401;
      return;
    }
    if (!config_.keys) {
      ++counters_.refused;
      res.status = 403;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(keyMutex_);
      const std::uint64_t now = nowMs();
      keyTokens_ = std::min(kKeyBurst, keyTokens_ + (now - keyRefillMs_) * kKeysPerSecond / 1000.0);
      keyRefillMs_ = now;
      if (keyTokens_ < 1) {
        ++counters_.refused;
        res.status = 429;
        return;
      }
      keyTokens_ -= 1;
    }
    const long word = parseNumber(req.get_param_value("word"), 5);
    const long mods = req.has_param("mods") ? parseNumber(req.get_param_value("mods"), 1) : 0;
    if (word < 0 || word > 0xFFFF || mods < 0 || mods > 7) {
      ++counters_.refused;
      res.status = 400;
      return;
    }
    KeyEvent key;
    key.word = static_cast<std::uint16_t>(word);
    key.modifiers = static_cast<std::uint8_t>(mods);
    if (!sources_.sendKey || !sources_.sendKey(key)) {
      ++counters_.refused;
      res.status = 503;
      return;
    }
    ++counters_.keysSent;
    res.status = 204;
  });

  // The master slider: percent=0 to 100, allowed as keys are.
  svr.Post("/master", [this](const httplib::Request& req, httplib::Response& res) {
    int status = 0;
    if (!mayChange(req.get_header_value(kTokenHeader), &status)) {
      res.status = status;
      return;
    }
    const long percent = parseNumber(req.get_param_value("percent"), 3);
    if (percent < 0 || percent > 100 || !sources_.setMaster) {
      ++counters_.refused;
      res.status = 400;
      return;
    }
    sources_.setMaster(static_cast<int>(percent));
    res.status = 204;
  });

  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("", "text/plain");
  });

  if (config_.port == 0) {
    port_ = svr.bind_to_any_port(config_.address);
    if (port_ <= 0) {
      if (error) *error = "web.listen: " + config_.address + ": cannot be bound";
      server_.reset();
      return false;
    }
  } else {
    if (!svr.bind_to_port(config_.address, config_.port)) {
      if (error) *error = "web.listen: " + config_.listen + ": the port cannot be had";
      server_.reset();
      return false;
    }
    port_ = config_.port;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  framesThread_ = std::thread([this] { framesLoop(); });
  listenThread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

bool WebServer::mayChange(const std::string& tokenHeader, int* status) {
  *status = 0;
  if (access(tokenHeader) != Access::Full) {
    *status = 401;
  } else if (!config_.keys) {
    *status = 403;
  } else {
    std::lock_guard<std::mutex> lock(keyMutex_);
    const std::uint64_t now = nowMs();
    keyTokens_ = std::min(kKeyBurst, keyTokens_ + (now - keyRefillMs_) * kKeysPerSecond / 1000.0);
    keyRefillMs_ = now;
    if (keyTokens_ < 1) {
      *status = 429;
    } else {
      keyTokens_ -= 1;
    }
  }
  if (*status != 0) ++counters_.refused;
  return *status == 0;
}

void WebServer::framesLoop() {
  WebFrame previous;
  bool first = true;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (changed_.wait_until(lock, next, [this] { return stopping_; })) return;
    }
    next += kFramePeriod;
    WebFrame frame;
    if (sources_.snapshot) sources_.snapshot(frame);
    if (!first && frame == previous) continue;
    const bool screenChanged = first || frame.cells != previous.cells;
    first = false;
    previous = frame;
    std::string json = webFrameJson(frame, true);
    std::string withoutScreen = webFrameJson(frame, false);
    ++counters_.framesBuilt;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      latest_ = std::move(json);
      latestWithoutScreen_ = std::move(withoutScreen);
      ++sequence_;
      if (screenChanged) screenSequence_ = sequence_;
    }
    changed_.notify_all();
  }
}

void WebServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (server_) server_->stop();
  if (listenThread_.joinable()) listenThread_.join();
  if (framesThread_.joinable()) framesThread_.join();
  server_.reset();
}

}  // namespace dimoria::platform
