#include "platform/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace dimoria::platform {
namespace {

constexpr const char* kToken = "0123456789abcdef-token";

struct Fixture {
  std::mutex mutex;
  std::vector<KeyEvent> keys;
  std::atomic<int> level{0};
  std::atomic<int> master{-1};
  std::unique_ptr<WebServer> server;

  explicit Fixture(bool keysAllowed, int maxClients = 4) {
    Config::Web web;
    web.address = "127.0.0.1";
    web.port = 0;
    web.listen = "127.0.0.1:0";
    web.token = kToken;
    web.keys = keysAllowed;
    web.maxClients = maxClients;
    WebServer::Sources sources;
    sources.snapshot = [this](WebFrame& f) {
      f.dmx[0] = static_cast<std::uint8_t>(level.load());
      f.cells[0] = {'D', 0x1F};
    };
    sources.sendKey = [this](const KeyEvent& k) {
      std::lock_guard<std::mutex> lock(mutex);
      keys.push_back(k);
      return true;
    };
    sources.setMaster = [this](int percent) { master = percent; };
    server = std::make_unique<WebServer>(web, sources);
    std::string error;
    EXPECT_TRUE(server->start(&error)) << error;
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(3, 0);
    return c;
  }
  std::size_t keyCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return keys.size();
  }
};

TEST(WebServer, PageAndScriptCarryAPolicyThatForbidsOutsideSources) {
  Fixture f(false);
  auto c = f.client();
  for (const char* path : {"/", "/app.js", "/app.css", "/info", "/missing"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    const std::string csp = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << path;
    EXPECT_EQ(csp.find("http"), std::string::npos) << path;
  }
  auto page = c.Get("/");
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("/app.js"), std::string::npos);
  auto js = c.Get("/app.js");
  EXPECT_EQ(js->body.find("__PALETTE__"), std::string::npos);
  EXPECT_NE(js->body.find("const PALETTE = [\"#"), std::string::npos);
}

TEST(WebServer, KeysNeedTheTokenAndTheSetting) {
  struct Case {
    bool keysAllowed;
    const char* token;  // nullptr: no header
    int status;
  } cases[] = {
      {true, nullptr, 401},
      {true, "wrong-token-0123456", 401},
      {true, "0123456789abcdef-toke", 401},  // a prefix of the token
      {true, kToken, 204},
      {false, kToken, 403},
  };
  for (const auto& k : cases) {
    Fixture f(k.keysAllowed);
    auto c = f.client();
    httplib::Headers headers;
    if (k.token) headers.emplace("X-Dimoria-Token", k.token);
    auto r = c.Post("/key", headers, "word=15104&mods=0", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << (k.token ? k.token : "none");
    EXPECT_EQ(f.keyCount(), k.status == 204 ? 1u : 0u);
  }
}

TEST(WebServer, MalformedKeyRequestsChangeNothing) {
  Fixture f(true);
  auto c = f.client();
  const httplib::Headers headers{{"X-Dimoria-Token", kToken}};
  for (const char* body : {"", "word=", "word=-1", "word=65536", "word=12a", "word=1&mods=8",
                           "word=99999999999", "mods=1"}) {
    auto r = c.Post("/key", headers, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 400) << body;
  }
  const std::string huge(4096, 'x');
  auto r = c.Post("/key", headers, "word=1&pad=" + huge, "application/x-www-form-urlencoded");
  if (r) {
    EXPECT_EQ(r->status, 413);
  }
  EXPECT_EQ(f.keyCount(), 0u);
}

TEST(WebServer, TheMasterSliderIsAllowedAsKeysAre) {
  struct Case {
    bool keysAllowed;
    const char* token;
    const char* body;
    int status;
    int master;
  } cases[] = {
      {true, kToken, "percent=50", 204, 50},
      {true, kToken, "percent=0", 204, 0},
      {true, kToken, "percent=100", 204, 100},
      {true, nullptr, "percent=50", 401, -1},
      {true, "wrong-token-0123456", "percent=50", 401, -1},
      {false, kToken, "percent=50", 403, -1},
      {true, kToken, "percent=101", 400, -1},
      {true, kToken, "percent=-1", 400, -1},
      {true, kToken, "percent=5x", 400, -1},
      {true, kToken, "percent=", 400, -1},
      {true, kToken, "", 400, -1},
  };
  for (const auto& k : cases) {
    Fixture f(k.keysAllowed);
    auto c = f.client();
    httplib::Headers headers;
    if (k.token) headers.emplace("X-Dimoria-Token", k.token);
    auto r = c.Post("/master", headers, k.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << k.body;
    EXPECT_EQ(r->status, k.status) << k.body;
    EXPECT_EQ(f.master.load(), k.master) << k.body;
    EXPECT_EQ(f.keyCount(), 0u);
  }
}

TEST(WebServer, KeyRequestsAreRateLimited) {
  Fixture f(true);
  auto c = f.client();
  const httplib::Headers headers{{"X-Dimoria-Token", kToken}};
  int limited = 0;
  for (int i = 0; i < 60; ++i) {
    auto r = c.Post("/key", headers, "word=97", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    limited += r->status == 429 ? 1 : 0;
  }
  EXPECT_GT(limited, 0);
  EXPECT_LT(f.keyCount(), 60u);
}

// Reads the event stream until `done` says so or a few seconds pass.
std::string readEvents(httplib::Client& c, const httplib::Headers& headers,
                       const std::function<bool(const std::string&)>& done, int* status) {
  std::string got;
  auto r = c.Get("/events", headers, [&](const char* data, std::size_t n) {
    got.append(data, n);
    return !done(got);
  });
  if (r) *status = r->status;
  return got;
}

TEST(WebServer, TheStreamFollowsTheSnapshotWithinATick) {
  Fixture f(false);
  auto c = f.client();
  int status = 0;
  std::thread changer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.level = 200;
  });
  const std::string got = readEvents(
      c, {}, [](const std::string& s) { return s.find("\"dmx\":[200,") != std::string::npos; },
      &status);
  changer.join();
  EXPECT_NE(got.find("data: {\"hold\":false,\"screen\":[[[0,1,31,\"D\"]"), std::string::npos);
  EXPECT_NE(got.find("\"dmx\":[200,"), std::string::npos);
}

TEST(WebServer, AWrongTokenGetsNoView) {
  Fixture f(false);
  auto c = f.client();
  auto r = c.Get("/events", {{"X-Dimoria-Token", "not-the-token-at-all"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
}

TEST(WebServer, LiveViewsAreLimitedAndAStalledClientIsDropped) {
  Fixture f(false, 1);
  // A client that asks for the stream and never reads.
  const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
  int small = 1024;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(f.server->port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const char request[] = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_GT(::write(stalled, request, sizeof request - 1), 0);
  // The frames change all the time, so its socket fills up.
  std::atomic<bool> changing{true};
  std::thread changer([&] {
    int v = 0;
    while (changing) {
      f.level = (v++) % 256;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  while (f.server->counters().liveClients.load() == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(f.server->counters().liveClients.load(), 1);
  // The only place is taken: a second view is refused at once.
  auto c = f.client();
  auto busy = c.Get("/events");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  // The stalled client is dropped by the write time-out, never waited for.
  while (f.server->counters().liveClients.load() != 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  changing = false;
  changer.join();
  EXPECT_EQ(f.server->counters().liveClients.load(), 0);
  ::close(stalled);
}

TEST(WebServer, GarbageRequestsLeaveTheServerServing) {
  Fixture f(true);
  const char* garbage[] = {"\x16\x03\x01\x02\x00", "GET\r\n\r\n", "POST /key HTTP/1.1\r\n\r\n",
                           "GET /" "%%%%%%%% HTTP/1.1\r\n\r\n", "\r\n\r\n\r\n"};
  // A hundred here; the console's figures under a flood of a thousand are
  // measured with the console running.
  for (int i = 0; i < 100; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(f.server->port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      const char* g = garbage[i % 5];
      [[maybe_unused]] const auto n = ::write(s, g, std::strlen(g));
      ::shutdown(s, SHUT_WR);
    }
    ::close(s);
  }
  auto c = f.client();
  auto r = c.Get("/info");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"keys\":true}");
  EXPECT_EQ(f.keyCount(), 0u);
}

TEST(WebToken, ComparedWhole) {
  EXPECT_TRUE(tokenMatches("abcdefghijklmnop", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmnoq", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmno", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmnopq", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("", ""));
}

}  // namespace
}  // namespace dimoria::platform
