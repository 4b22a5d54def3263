/*
 * Drives the web server over real loopback sockets and checks what clients get back and what
 * reaches the console's side. Most cases build a Fixture, which starts a server on a free port
 * with sources that only record; requests then go in through httplib where they are well formed,
 * or through raw sockets where the framing, timing or source address matters. The fixture's
 * atomics and its locked key list carry results from the server's thread to the test's. Waits on
 * the server are bounded polls of its counters or fixed sleeps set against its deadlines, so
 * changing a limit in the header can upset the numbers here.
 */
#include "platform/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace dimoria::platform {
namespace {

// The near misses in the key cases are built from this text by hand, so change them together with
// it.
constexpr const char* kToken = "0123456789abcdef-token";

// A running server with recording sources. The callbacks capture `this`, so a Fixture must stay
// where it was built, and `server` is declared last so that it is destroyed first, while the
// members its callbacks write to still exist.
struct Fixture {
  std::mutex mutex;
  // Guarded by `mutex`: the server's thread appends while the test's thread counts.
  std::vector<KeyEvent> keys;
  std::atomic<int> level{0};
  // -1 means setMaster was never called; 0 would not do, since it is a valid master level.
  std::atomic<int> master{-1};
  std::atomic<int> snapshots{0};
  std::unique_ptr<WebServer> server;

  explicit Fixture(bool keysAllowed, int maxClients = 4) {
    Config::Web web;
    web.address = "127.0.0.1";
    // Port 0 lets the kernel choose a free one, so tests can run side by side; server->port()
    // tells which it was.
    web.port = 0;
    web.listen = "127.0.0.1:0";
    web.token = kToken;
    web.keys = keysAllowed;
    web.maxClients = maxClients;
    WebServer::Sources sources;
    // Runs on the server's thread. Only the first channel and the first cell are set, which is
    // enough for a test to recognise a frame in the stream by its text.
    sources.snapshot = [this](WebFrame& f) {
      ++snapshots;
      f.dmx[0] = static_cast<std::uint8_t>(level.load());
      // 0x1F is the 31 in the screen text that the stream test looks for.
      f.cells[0] = {'D', 0x1F};
    };
    sources.sendKey = [this](const KeyEvent& k) {
      std::lock_guard<std::mutex> lock(mutex);
      keys.push_back(k);
      // The queue never reports itself full here, so a refused key in these tests comes from the
      // server's own checks.
      return true;
    };
    sources.setMaster = [this](int percent) { master = percent; };
    server = std::make_unique<WebServer>(web, sources);
    std::string error;
    // A fatal ASSERT cannot be used in a constructor, so a failed start is only recorded and the
    // test runs on into further failures.
    EXPECT_TRUE(server->start(&error)) << error;
  }
  httplib::Client client() {
    // Valid only after start(), which fixes the port. The time-out ends a read on which nothing
    // arrives for 3 seconds, so a silent server fails a test instead of hanging it.
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(3, 0);
    return c;
  }
  std::size_t keyCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return keys.size();
  }
};

// A TCP connection to the server from `from` (any address of 127/8).
int connectFrom(int port, const char* from = "127.0.0.1") {
  // Binding the near end first lets one process appear as many clients, which the limit per
  // address needs. The caller owns the descriptor returned; -1 means that the bind or the connect
  // failed, with the socket already closed.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  // The source port is left at 0, so the kernel picks one and the same address can be used for
  // several connections.
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(s);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Reads until the peer closes or `ms` pass; what arrived.
std::string readAll(int s, int ms) {
  std::string got;
  // The end is fixed once and each poll gets only what is left of it, so a peer that keeps sending
  // small pieces cannot stretch the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd p{s, POLLIN, 0};
    // A time-out and a poll error both end the loop; the caller gets whatever came before.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const auto n = ::read(s, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Sends `request` whole and gives the status of the answer; 0 when the
// connection ended without one.
int statusOf(int port, const std::string& request, const char* from = "127.0.0.1") {
  // -1 means no connection could be made, which is distinct from the 0 of a connection that was
  // dropped unanswered.
  const int s = connectFrom(port, from);
  if (s < 0) return -1;
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  // Returns when the server closes the connection, or after the full 3 seconds if it stays open.
  // The slow clients case wants its answers in under a second, so it depends on the server closing
  // after it has answered.
  const std::string answer = readAll(s, 3000);
  ::close(s);
  // In "HTTP/1.1 200" the status starts at offset 9 and ends at 11, hence at least 12 bytes.
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

TEST(WebServer, PageAndScriptCarryAPolicyThatForbidsOutsideSources) {
  Fixture f(false);
  auto c = f.client();
  // "/missing" is in the list because error answers must carry the policy too.
  for (const char* path : {"/", "/app.js", "/app.css", "/info", "/missing"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    const std::string csp = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << path;
    // No "http" anywhere in the policy means that neither an http: nor an https: source is let in.
    EXPECT_EQ(csp.find("http"), std::string::npos) << path;
  }
  auto page = c.Get("/");
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("/app.js"), std::string::npos);
  auto js = c.Get("/app.js");
  // The script is served with its palette filled in: the placeholder must be gone and an array of
  // strings beginning with "#" must stand in its place.
  EXPECT_EQ(js->body.find("__PALETTE__"), std::string::npos);
  EXPECT_NE(js->body.find("const PALETTE = [\"#"), std::string::npos);
}

TEST(WebServer, KeysNeedTheTokenAndTheSetting) {
  // The token is judged apart from the setting: a missing or wrong one gives 401 even with keys
  // on, while the right one with keys off gives 403.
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
    // A new server for each case starts with no keys and an unused rate limit, so the count below
    // belongs to this request alone.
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
  // Covers a missing or empty word, a sign, trailing letters, 65536 as the first value past 16
  // bits, and a number too large for 32 bits. All go to one server and each must get 400, so
  // malformed requests must not run into the 429 of the rate limit.
  for (const char* body : {"", "word=", "word=-1", "word=65536", "word=12a", "word=1&mods=8",
                           "word=99999999999", "mods=1"}) {
    auto r = c.Post("/key", headers, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 400) << body;
  }
  // With "word=1&pad=" in front the body is 4107 bytes, far over kMaxBody (256).
  const std::string huge(4096, 'x');
  auto r = c.Post("/key", headers, "word=1&pad=" + huge, "application/x-www-form-urlencoded");
  // The server may close while the client is still sending, and then no answer is read. That is
  // accepted; an answer that does arrive must be 413.
  if (r) {
    EXPECT_EQ(r->status, 413);
  }
  EXPECT_EQ(f.keyCount(), 0u);
}

TEST(WebServer, TheMasterSliderIsAllowedAsKeysAre) {
  // `master` is the value expected afterwards, -1 where the request must change nothing. Both ends
  // of the range, 0 and 100, are accepted, and 101 and -1 lie just outside it. For "percent=-1"
  // the value alone could not tell refusal from acceptance, so the status decides.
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
  // Sixty requests sent back to back outrun the refill. How many pass depends on how long the loop
  // takes, so the checks below ask only that some were limited and that fewer than sixty keys
  // arrived.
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
  // Returning false from the receiver cancels the request. httplib then reports an error instead
  // of a response, so `*status` keeps the caller's value whenever `done` ended the reading.
  auto r = c.Get("/events", headers, [&](const char* data, std::size_t n) {
    // `done` is given all the text so far, because an event may arrive split over several chunks.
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
  // The delay lets the stream open at level 0, so the 200 has to come from a later frame and not
  // from the first one.
  std::thread changer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    f.level = 200;
  });
  const std::string got = readEvents(
      c, {}, [](const std::string& s) { return s.find("\"dmx\":[200,") != std::string::npos; },
      &status);
  changer.join();
  EXPECT_NE(
      got.find(
          "data: {\"hold\":false,\"fault\":null,\"levels\":\"percent\",\"screen\":[[[0,1,31,\"D\"]"),
      std::string::npos);
  EXPECT_NE(got.find("\"dmx\":[200,"), std::string::npos);
}

// While no view is open the server builds no frames (its thread sleeps); a
// view that opens later gets the screen as it is now, not the last view's.
TEST(WebServer, NoFramesAreBuiltWhileNoViewIsOpen) {
  Fixture f(false);
  f.level = 10;
  int status = 0;
  // Gives a predicate that holds its own copy of the level. The comma after the number matters:
  // without it, a search for 20 would also be met by 200.
  auto hasLevel = [](int level) {
    return [level](const std::string& s) {
      return s.find("\"dmx\":[" + std::to_string(level) + ",") != std::string::npos;
    };
  };
  {
    // The client lives in a block of its own, so its connection is gone before the wait for the
    // live count begins.
    auto c = f.client();
    readEvents(c, {}, hasLevel(10), &status);
  }
  const auto start = std::chrono::steady_clock::now();
  // The server learns of the closed connection only some time later, so the count is polled for up
  // to 5 seconds.
  while (f.server->counters().liveClients.load() != 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(f.server->counters().liveClients.load(), 0);
  // Lets a frame already under way finish before the count is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int snapshots = f.snapshots.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // At about 50 frames a second, half a second would have added some 25 snapshots had the frames
  // gone on.
  EXPECT_EQ(f.snapshots.load(), snapshots) << "frames were built for nobody";

  // Changed while nothing is being built, so a stored frame from the first view would still say
  // 10.
  f.level = 20;
  auto c = f.client();
  // Stops at the first event, so that a stale frame followed by a fresh one cannot pass.
  const std::string got = readEvents(
      c, {}, [](const std::string& s) { return s.find("data: ") != std::string::npos; }, &status);
  EXPECT_TRUE(hasLevel(20)(got)) << "the first frame of the new view: " << got;
}

TEST(WebServer, AWrongTokenGetsNoView) {
  Fixture f(false);
  auto c = f.client();
  // A request with no token at all would get this read-only stream; a wrong token is refused and
  // not treated as none.
  auto r = c.Get("/events", {{"X-Dimoria-Token", "not-the-token-at-all"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
}

TEST(WebServer, LiveViewsAreLimitedAndAStalledClientIsDropped) {
  Fixture f(false, 1);
  // A client that asks for the stream and never reads.
  const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set before connect so that the small window applies from the handshake on; with a large buffer
  // the server could go on writing for much longer before it stalled.
  int small = 1024;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(f.server->port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const char request[] = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_GT(::write(stalled, request, sizeof request - 1), 0);
  // The frames change all the time, so its socket fills up.
  std::atomic<bool> changing{true};
  std::thread changer([&] {
    int v = 0;
    while (changing) {
      // A step every 5 ms is quicker than the server's tick of about 20 ms, so successive frames
      // differ and there is always something to send. The remainder keeps the level within a byte.
      f.level = (v++) % 256;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  // The second view may only be tried once the first holds the place, otherwise it could take the
  // place itself.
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
  // Stopped only after the drop: without changing frames little would be written, and the stalled
  // socket might not fill.
  changing = false;
  changer.join();
  EXPECT_EQ(f.server->counters().liveClients.load(), 0);
  ::close(stalled);
}

TEST(WebServer, GarbageRequestsLeaveTheServerServing) {
  // Keys are allowed, so a piece of garbage taken for a key would show in the count at the end.
  Fixture f(true);
  const char* garbage[] = {"\x16\x03\x01\x02\x00", "GET\r\n\r\n", "POST /key HTTP/1.1\r\n\r\n",
                           "GET /%%%%%%%% HTTP/1.1\r\n\r\n", "\r\n\r\n\r\n"};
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
      // strlen stops at the zero byte, so the first entry goes out as four bytes.
      [[maybe_unused]] const auto n = ::write(s, g, std::strlen(g));
      ::shutdown(s, SHUT_WR);
    }
    ::close(s);
  }
  // The flood's own address is served again as soon as its connections
  // are gone (at most kConnectionsPerAddress at a time).
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  // While closed connections still hold places for this address, statusOf gives 0; the loop asks
  // again until one is free or 3 seconds are over.
  while (status != 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    status = statusOf(f.server->port(), "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(f.keyCount(), 0u);
}

// The doors of the server: head size, framing, Host and the token, each
// answered before any route runs.
TEST(WebServer, RequestHeadsAreBoundedFramedAndNamed) {
  Fixture f(true);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(f.server->port()) + "\r\n";
  const std::string token = std::string("X-Dimoria-Token: ") + kToken + "\r\n";
  const std::string wrong = "X-Dimoria-Token: not-the-token-at-all\r\n";
  // The 4000-byte header passes kMaxHead (3072) and gives 431. The 3000-byte path keeps the whole
  // head near 3041 bytes, so it is kMaxUrl (1024) that gives 414. A declared length of 300 is
  // refused against kMaxBody (256) before any body is sent. "/missing" gives 404 without a token
  // but 401 with a wrong one, so the token is judged before the path.
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"GET / HTTP/1.1\r\n" + host + "\r\n", 200},
      {"GET /info HTTP/1.1\r\nHost: localhost\r\n\r\n", 200},
      {"GET /info HTTP/1.1\r\nHost: LOCALHOST:1\r\n\r\n", 200},
      {"GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(4000, 'a') + "\r\n\r\n", 431},
      {"GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"GET /?" + std::string(1500, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421},
      {"GET /events HTTP/1.1\r\nHost: evil.example:" + std::to_string(f.server->port()) +
           "\r\n\r\n",
       421},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1.evil.example\r\n\r\n", 421},
      {"GET / HTTP/1.0\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\n" + host + host + "\r\n", 400},
      {"POST /key HTTP/1.1\r\n" + host + token +
           "Content-Length: 7\r\nContent-Length: 8\r\n\r\nword=97",
       400},
      {"POST /key HTTP/1.1\r\n" + host + token +
           "Transfer-Encoding: chunked\r\n\r\n7\r\nword=97\r\n0\r\n\r\n",
       400},
      {"POST /key HTTP/1.1\r\n" + host + token + "Content-Length: 7\r\n\r\nword=97", 204},
      {"POST /key HTTP/1.1\r\n" + host + token + "Content-Length: 300\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\n" + host + wrong + "\r\n", 401},
      {"GET /app.js HTTP/1.1\r\n" + host + wrong + "\r\n", 401},
      {"GET /app.css HTTP/1.1\r\n" + host + wrong + "\r\n", 401},
      {"GET /info HTTP/1.1\r\n" + host + wrong + "\r\n", 401},
      {"GET /missing HTTP/1.1\r\n" + host + wrong + "\r\n", 401},
      {"GET /missing HTTP/1.1\r\n" + host + "\r\n", 404},
      {"DELETE /key HTTP/1.1\r\n" + host + token + "\r\n", 405},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusOf(f.server->port(), c.request), c.status) << c.request.substr(0, 120);
  }
  // Only the one well-framed key went in.
  EXPECT_EQ(f.keyCount(), 1u);
}

TEST(WebServer, InfoTellsThePageWhetherItsTokenWasTaken) {
  Fixture f(true);
  auto c = f.client();
  auto none = c.Get("/info");
  ASSERT_TRUE(none);
  // The whole text is compared, so order and spacing count. "keys" reports the setting and
  // "access" what this request may do, which is why "keys" is true even without a token.
  EXPECT_EQ(none->body, "{\"keys\":true,\"access\":\"view\"}");
  auto full = c.Get("/info", {{"X-Dimoria-Token", kToken}});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->body, "{\"keys\":true,\"access\":\"full\"}");
}

TEST(WebServer, HostNames) {
  Config::Web web;
  web.address = "127.0.0.1";
  web.hosts = {"Console.Local"};
  // Never started: hostAllowed is asked directly, with the configuration and the local address as
  // its only input. The server keeps its own copy of `web`, so the changes made further down do
  // not reach it.
  WebServer loopback(web, {});
  // Letter case is ignored on both sides, and a port need only be well formed: 80 and 8080 pass
  // although neither was bound.
  for (const char* ok : {"127.0.0.1", "127.0.0.1:8080", "localhost", "LocalHost:80",
                         "console.local", "CONSOLE.LOCAL:8080"}) {
    EXPECT_TRUE(loopback.hostAllowed(ok, "127.0.0.1")) << ok;
  }
  // Includes ports that are empty, zero, above 65535 or not all digits, text after a closing
  // bracket, and names that merely begin with an allowed one.
  for (const char* bad :
       {"", ":80", "evil.example", "127.0.0.2", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:99999",
        "127.0.0.1:8o", "[127.0.0.1]x", "localhost.evil", "[::1"}) {
    EXPECT_FALSE(loopback.hostAllowed(bad, "127.0.0.1")) << bad;
  }
  // On every address, the address the connection came in on names it;
  // localhost does not, since the listen is not loopback.
  web.address = "0.0.0.0";
  web.hosts = {};
  WebServer any(web, {});
  EXPECT_TRUE(any.hostAllowed("192.168.1.5:8080", "192.168.1.5"));
  EXPECT_FALSE(any.hostAllowed("192.168.1.6", "192.168.1.5"));
  EXPECT_FALSE(any.hostAllowed("localhost", "192.168.1.5"));
  web.address = "::1";
  WebServer v6(web, {});
  EXPECT_TRUE(v6.hostAllowed("[::1]:8080", "::1"));
  // Another spelling of ::1, so the comparison is by address and not by text.
  EXPECT_TRUE(v6.hostAllowed("[0:0::1]", "::1"));
}

// A hundred clients that trickle their heads one line at a time, each from
// an address of its own: every other request is still answered at once, and
// the trickling heads are cut at the deadline.
TEST(WebServer, SlowClientsNeitherShutTheViewNorStayForever) {
  Fixture f(false);
  const int port = f.server->port();
  std::vector<int> slow;
  for (int i = 0; i < 100; ++i) {
    const std::string from = "127.0.3." + std::to_string(i + 1);
    const int s = connectFrom(port, from.c_str());
    ASSERT_GE(s, 0) << from;
    // There is no blank line at the end, so the head stays incomplete however many header lines
    // follow.
    const std::string line = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    [[maybe_unused]] const auto n = ::write(s, line.data(), line.size());
    slow.push_back(s);
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      // A line every 800 ms means several arrive within the 3 second deadline; a time-out that
      // restarted with each arrival would never cut these clients. MSG_NOSIGNAL keeps a send on a
      // connection already cut from ending the process with SIGPIPE.
      for (int s : slow) ::send(s, "X-A: b\r\n", 8, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
  });
  long longestMs = 0;
  int answered = 0;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  // Five seconds outlast kHeadDeadline, so the requests run both while the slow heads are held and
  // after they have been cut.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    const auto t0 = std::chrono::steady_clock::now();
    ++asked;
    if (statusOf(port, "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "127.0.4.1") == 200) {
      ++answered;
    }
    longestMs = std::max<long>(longestMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  trickling = false;
  // Joined before the sockets are closed, since the thread still sends on these descriptors.
  trickle.join();
  std::printf("slow clients 100, asked %d, answered %d, longest %ld ms, heads cut %llu\n", asked,
              answered, longestMs,
              static_cast<unsigned long long>(f.server->counters().headsCut.load()));
  EXPECT_EQ(answered, asked);
  // Served, not waited out: a server the trickling clients hold takes
  // seconds (the figure against the console is the web_e2e doors case).
  EXPECT_LT(longestMs, 1000);
  // Cut at the deadline, though each kept sending: every one was closed.
  EXPECT_EQ(f.server->counters().headsCut.load(), 100u);
  for (int s : slow) {
    EXPECT_EQ(readAll(s, 1000).find("200 OK"), std::string::npos);
    ::close(s);
  }
}

// A body trickled byte by byte meets the same deadline as a head.
TEST(WebServer, ATrickledBodyIsCutAtTheDeadline) {
  Fixture f(true);
  const int s = connectFrom(f.server->port());
  const std::string head =
      std::string("POST /key HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Dimoria-Token: ") + kToken +
      "\r\nContent-Length: 20\r\n\r\n";
  ::send(s, head.data(), head.size(), MSG_NOSIGNAL);
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  // Exactly the 20 bytes declared. At up to 400 ms a byte it would need about 8 seconds, so the
  // deadline falls in the middle of it.
  const std::string body = "word=97&pad=aaaaaaaa";
  for (const char c : body) {
    if (::send(s, &c, 1, MSG_NOSIGNAL) != 1) {
      closed = true;
      break;
    }
    pollfd p{s, POLLIN, 0};
    // The poll sets the pace and also watches for the end. Readable data may be an answer, after
    // which the loop goes on; a read of 0 or an error means the server has closed.
    if (::poll(&p, 1, 400) > 0) {
      char b[256];
      closed = ::read(s, b, sizeof b) <= 0;
      if (closed) break;
    }
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(s);
  EXPECT_TRUE(closed);
  EXPECT_LT(took, WebServer::kHeadDeadline + std::chrono::seconds(2));
  EXPECT_EQ(f.keyCount(), 0u);
}

TEST(WebServer, ConnectionsOfOneAddressAreBounded) {
  Fixture f(false);
  const int port = f.server->port();
  std::vector<int> open;
  for (unsigned i = 0; i < WebServer::kConnectionsPerAddress; ++i) {
    open.push_back(connectFrom(port, "127.0.5.1"));
    // Three bytes of an unfinished request keep the place taken without earning an answer; the
    // checks below must come before the head deadline frees it.
    [[maybe_unused]] const auto n = ::write(open.back(), "GET", 3);
  }
  // The library accepts and drops the one too many at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The ninth connection from this address is closed without a status line, which statusOf reports
  // as 0. The same request from the neighbouring address is served, so the limit is not a total.
  EXPECT_EQ(statusOf(port, "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "127.0.5.1"), 0);
  EXPECT_EQ(statusOf(port, "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "127.0.5.2"), 200);
  for (int s : open) ::close(s);
}

// Descriptors of this process now.
std::size_t openDescriptors() {
  std::size_t n = 0;
  // The iterator's own descriptor is counted as well, but equally in each call, so it cancels out
  // when two counts are compared.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(WebServer, StoppingClosesEverySocket) {
  const std::size_t before = openDescriptors();
  // Three rounds make a leak add up: one descriptor lost per server would leave the count three
  // higher.
  for (int i = 0; i < 3; ++i) {
    Fixture f(false);
    auto c = f.client();
    ASSERT_TRUE(c.Get("/info"));
    f.server->stop();
  }
  EXPECT_EQ(openDescriptors(), before);
}

// A changed last letter, a token one character short and one a character too long must all fail,
// so a shared beginning is not enough.
TEST(WebToken, ComparedWhole) {
  EXPECT_TRUE(tokenMatches("abcdefghijklmnop", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmnoq", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmno", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("abcdefghijklmnopq", "abcdefghijklmnop"));
  EXPECT_FALSE(tokenMatches("", ""));
}

}  // namespace
}  // namespace dimoria::platform
