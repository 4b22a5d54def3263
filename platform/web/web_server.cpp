/*
 * Runs a small HTTP server on libmicrohttpd that hands out a compiled-in page, a live event stream
 * of frames, and two POST routes that change things. One thread does both jobs: framesLoop()
 * builds a frame per period and serveUntil() drives the library in between, so the request
 * callbacks run there too. A request passes size, framing, Host, token, route and access checks
 * before its route answers. Streams wait in parked_ until a new frame is published under mutex_,
 * then pick up the latest one, skipping what they missed. start() must succeed before anything is
 * served, and stop() joins the thread before it takes the library down.
 */
#include "platform/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <microhttpd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/terminal/palette.h"
#include "platform/web/web_page.h"

namespace dimoria::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kTokenHeader = "X-Dimoria-Token";
// Together with kKeysPerSecond this shapes the bucket in mayChange(): 20 changes may come at once,
// after which one more is earned each 20 ms. Keys and the master slider draw on the same bucket.
constexpr double kKeyBurst = 20;
constexpr double kKeysPerSecond = 50;
// A stream that has nothing new sends a comment this often, so a client
// that went away is found out.
constexpr auto kKeepAlive = std::chrono::seconds(1);
// At most 50 frames a second; a tick whose snapshot equals the previous one publishes nothing.
constexpr auto kFramePeriod = std::chrono::milliseconds(20);
// A late request is therefore cut up to about this long after its deadline, not exactly on it.
constexpr auto kHeadSweep = std::chrono::milliseconds(100);
// Seconds without progress before the library drops a connection; a live
// stream that a client stops reading is dropped after kStreamTimeout.
constexpr unsigned kIdleTimeout = 3;
constexpr unsigned kStreamTimeout = 2;
// Counts all clients together; kConnectionsPerAddress bounds a single address separately, and
// config_.maxClients bounds the streams.
constexpr unsigned kConnectionLimit = 256;
// The library's own bound on one connection's buffers: a head beyond it is
// refused by the library before any handler sees it.
constexpr std::size_t kConnectionMemory = 16 * 1024;

// With 'self' and no 'unsafe-inline', the browser ignores script or style written inside the HTML,
// which is why /app.js and /app.css are routes of their own.
const char kCsp[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The steady clock does not jump when the wall clock is set, so differences between two calls can
// be trusted; the value itself has no calendar meaning.
std::uint64_t nowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch())
          .count());
}

// Builds a script array literal of 16 quoted colours for the constructor to paste into the page's
// script; red 255, green 0, blue 16 becomes "#ff0010", quotes included.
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
  // The digit limit keeps the sum below from overflowing. Leading zeros count towards it: with a
  // limit of 3, "080" is 80 but "0080" is -1.
  if (text.empty() || text.size() > digits) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // "204" runs 2, 20, 204.
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string lower(std::string text) {
  // tolower() is undefined for negative values, which a plain char above 127 may be, hence the
  // cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The same IP address written two ways ("::1" and "0:0::1") compares equal.
bool sameAddress(const std::string& a, const std::string& b) {
  unsigned char x[16], y[16];
  if (inet_pton(AF_INET, a.c_str(), x) == 1 && inet_pton(AF_INET, b.c_str(), y) == 1) {
    return std::memcmp(x, y, 4) == 0;
  }
  if (inet_pton(AF_INET6, a.c_str(), x) == 1 && inet_pton(AF_INET6, b.c_str(), y) == 1) {
    return std::memcmp(x, y, 16) == 0;
  }
  return false;
}

// The listening socket: no SO_REUSEPORT, so no other program can bind the
// same port beside the console; close-on-exec like every descriptor.
int openListener(const std::string& address, int port, std::string* why) {
  // Zeroed storage big enough for either family; v4 and v6 are two views of it, and the one whose
  // text parses decides family and length.
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v6;
  } else {
    if (why) *why = "not an IP address";
    return -1;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  int yes = 1;
  // Lets a restarted console bind again while connections of the previous run still linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Keeps an IPv6 listener from taking IPv4 traffic as well, so "::" means IPv6 alone whatever the
  // system default is.
  if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
    // errno is read before close(), which could overwrite it.
    if (why) *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// When the configured port is 0 the kernel picks one, and this is how it is learned; 0 means the
// socket could not be asked.
int boundPort(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  if (storage.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// The local address a connection came in on, as text.
std::string localAddress(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  // An invalid descriptor, such as the -1 a Pending may hold, ends here as an empty text, which
  // hostAllowed() skips.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr, text, sizeof text);
  } else {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr, text, sizeof text);
  }
  return text;
}

// What the access handler needs to know about a request's head.
struct HeadFacts {
  std::size_t bytes = 0;
  // Headers are counted and not just stored, because collectHead() keeps the last value of a
  // repeated one; startRequest() refuses the repeats by these counts.
  int contentLengths = 0;
  int transferEncodings = 0;
  int hosts = 0;
  int tokens = 0;
  std::string host;
  std::string token;
  std::string contentLength;
};

MHD_Result collectHead(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& facts = *static_cast<HeadFacts*>(cls);
  const std::string name = key ? lower(key) : std::string();
  const char* v = value ? value : "";
  // The 4 stands for the colon, the space and the line end: "Host: a" counts 4 + 1 + 4 = 9 bytes.
  facts.bytes += name.size() + std::strlen(v) + 4;
  if (name == "content-length") {
    ++facts.contentLengths;
    facts.contentLength = v;
  } else if (name == "transfer-encoding") {
    ++facts.transferEncodings;
  } else if (name == "host") {
    ++facts.hosts;
    facts.host = v;
  } else if (name == lower(kTokenHeader)) {
    ++facts.tokens;
    facts.token = v;
  }
  // Returning MHD_YES keeps the library going through the remaining headers.
  return MHD_YES;
}

MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& params = *static_cast<std::map<std::string, std::string>*>(cls);
  // emplace() leaves an existing entry alone, so the first of a repeated name counts, as in
  // parseForm(); a name without a value gets an empty text.
  if (key) params.emplace(key, value ? value : "");
  return MHD_YES;
}

// "a=1&b=2": the first of each name counts.
void parseForm(const std::string& body, std::map<std::string, std::string>& params) {
  std::size_t start = 0;
  // For "a=1&b=2" (7 bytes) the ends found are 3 and 7, so start goes 0, 4, 8 and the loop stops.
  // Empty pairs, as in "a=1&&b=2", are skipped.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      // Splits at the first '=', so "a=1=2" gives "1=2"; a pair without one becomes a name with an
      // empty value. Nothing is percent-decoded.
      params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    }
    start = end + 1;
  }
}

}  // namespace

// One live event stream; the library owns it through its response.
struct WebServer::Stream {
  WebServer* server = nullptr;
  MHD_Connection* connection = nullptr;
  // The sequence_ of the last frame this stream took; 0 means it has had none and needs the
  // screen.
  std::uint64_t sent = 0;
  // Shared with other streams and with latest_. Holding a reference lets a slow client finish its
  // event after newer frames have replaced it.
  std::shared_ptr<const std::string> pending;
  std::size_t offset = 0;
  SteadyClock::time_point lastWrite{};
};

// One connection and its single request (every answer closes the
// connection, so there is never a second one).
struct WebServer::Pending {
  // Borrowed from the library, which closes it; used here to ask for the local address and to shut
  // the connection down.
  int fd = -1;
  SteadyClock::time_point since;
  bool headDone = false;
  bool cut = false;
  std::size_t uriBytes = 0;
  // Tells the first onRequest() call, which carries the head, from the later ones that carry the
  // body.
  bool started = false;
  bool tooBig = false;
  // Points into server.routes_, so that vector must not change while connections exist.
  const Route* route = nullptr;
  Request request;
  std::string body;
};

// The library's callbacks, with access to the server's insides.
struct WebServerCallbacks {
  using Pending = WebServer::Pending;
  using Stream = WebServer::Stream;

  // Finds the Pending that notifyConnection() stored when the connection opened; null if the
  // library has none, and callers must check.
  static Pending* pendingOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Pending*>(info->socket_context) : nullptr;
  }

  static void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext,
                               MHD_ConnectionNotificationCode code) {
    auto& server = *static_cast<WebServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      // Owned by the connection's socket context and deleted in the closing notification below.
      auto* pending = new Pending;
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      pending->fd = info ? info->connect_fd : -1;
      pending->since = SteadyClock::now();
      *socketContext = pending;
      std::lock_guard<std::mutex> lock(server.openingMutex_);
      server.opening_[connection] = {pending->fd, pending->since, false};
      return;
    }
    // Closed: the library closes the socket after this returns, so the
    // sweep never shuts a descriptor that another connection reuses.
    {
      std::lock_guard<std::mutex> lock(server.openingMutex_);
      // Usually removes nothing, because arrived() has dropped the entry already; it matters for
      // connections that end before their request is whole.
      server.opening_.erase(connection);
    }
    delete static_cast<Pending*>(*socketContext);
    *socketContext = nullptr;
  }

  // Called with the raw request target, before the query is split off, so uriBytes counts the
  // query as well. The returned null is the initial request context, which onRequest() replaces.
  static void* logUri(void*, const char* uri, MHD_Connection* connection) {
    if (Pending* pending = pendingOf(connection)) pending->uriBytes = uri ? std::strlen(uri) : 0;
    return nullptr;
  }

  static MHD_Result queue(WebServer& server, MHD_Connection* connection,
                          const WebServer::Response& response) {
    // The body is copied because callers pass a Response that lives on their stack and is gone
    // before the library has sent it.
    MHD_Response* r = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    addHeaders(r, response.type);
    if (response.status >= 400) ++server.counters_.refused;
    const MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    // Drops this function's reference; the queued connection holds its own until the answer is
    // out.
    MHD_destroy_response(r);
    return result;
  }

  static void addHeaders(MHD_Response* r, const std::string& type) {
    MHD_add_response_header(r, "Content-Type", type.c_str());
    MHD_add_response_header(r, "Content-Security-Policy", kCsp);
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(r, "Cache-Control", "no-store");
    // One request a connection: no connection waits for a next request.
    MHD_add_response_header(r, "Connection", "close");
  }

  static MHD_Result refuse(WebServer& server, MHD_Connection* connection, int status) {
    WebServer::Response response;
    response.status = status;
    return queue(server, connection, response);
  }

  // The library calls this several times for one request: once with the head, then per piece of
  // body, then with a size of zero when the body is complete. A GET is answered in the first call,
  // a POST in the last unless its head is refused.
  static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char* version, const char* upload,
                              std::size_t* uploadSize, void** requestContext) {
    auto& server = *static_cast<WebServer*>(cls);
    Pending* pending = pendingOf(connection);
    if (!pending) return MHD_NO;
    if (!pending->started) {
      pending->started = true;
      *requestContext = pending;
      // A body must arrive within the same deadline as the head.
      if (std::strcmp(method, "POST") != 0) arrived(server, connection);
      return startRequest(server, connection, *pending, url, method, version);
    }
    if (*uploadSize != 0) {
      // Checked before appending, so body never grows past kMaxBody. Once too much has come,
      // further pieces are still marked as consumed, which lets the request end normally and get
      // its 413.
      if (pending->body.size() + *uploadSize > WebServer::kMaxBody) {
        pending->tooBig = true;
      } else {
        pending->body.append(upload, *uploadSize);
      }
      *uploadSize = 0;
      return MHD_YES;
    }
    arrived(server, connection);
    if (pending->tooBig) return refuse(server, connection, 413);
    // Query parameters were stored first, so for a name in both places the query's value wins over
    // the body's.
    parseForm(pending->body, pending->request.params);
    return answer(server, connection, *pending);
  }

  // The whole request is in: the deadline no longer applies.
  static void arrived(WebServer& server, MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(server.openingMutex_);
    server.opening_.erase(connection);
  }

  static MHD_Result startRequest(WebServer& server, MHD_Connection* connection, Pending& pending,
                                 const char* url, const char* method, const char* version) {
    HeadFacts facts;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHead, &facts);
    // The 4 covers two spaces and the line end of the request line: "GET / HTTP/1.1" is 3 + 1 + 8
    // + 4 = 16 bytes.
    const std::size_t head =
        facts.bytes + pending.uriBytes + std::strlen(method) + std::strlen(version) + 4;
    // Tested before the whole head, so an overlong URL is reported as 414 and not as 431.
    if (pending.uriBytes > WebServer::kMaxUrl) return refuse(server, connection, 414);
    if (head > WebServer::kMaxHead) return refuse(server, connection, 431);
    // A body whose end two parsers could see in different places.
    if (facts.contentLengths > 1 || facts.transferEncodings > 0 || facts.hosts != 1 ||
        facts.tokens > 1) {
      return refuse(server, connection, 400);
    }
    // A browser page loaded under a foreign name that resolves to this address sends that name as
    // Host, and gets 421 here.
    if (!server.hostAllowed(facts.host, localAddress(pending.fd))) {
      return refuse(server, connection, 421);
    }
    // A token that is sent must be right, even for routes that need none; a missing one is no
    // error yet and is judged by the route's least access below.
    if (facts.tokens == 1 && !tokenMatches(facts.token, server.config_.token)) {
      return refuse(server, connection, 401);
    }
    WebServer::Request& request = pending.request;
    request.method = method;
    request.path = url;
    request.access = server.access(facts.token);
    const WebServer::Route* found = nullptr;
    bool pathKnown = false;
    for (const auto& route : server.routes_) {
      if (request.path != route.path) continue;
      pathKnown = true;
      // The loop goes on after a path match, because one path may have several methods. GET /key
      // sets pathKnown but not found, giving 405; an unlisted path gives 404.
      if (request.method == route.method) found = &route;
    }
    if (!found) return refuse(server, connection, pathKnown ? 405 : 404);
    // Relies on the order None, View, Full of the enum's values.
    if (static_cast<int>(request.access) < static_cast<int>(found->least)) {
      return refuse(server, connection, 401);
    }
    pending.route = found;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectQuery, &request.params);
    if (request.method == "POST") {
      // Refuses an announced oversize body before reading it. A length that is missing or has more
      // than 5 digits gives -1 and passes here; the byte count in onRequest() then enforces the
      // limit.
      if (parseNumber(facts.contentLength, 5) > static_cast<long>(WebServer::kMaxBody)) {
        return refuse(server, connection, 413);
      }
      return MHD_YES;  // the body comes in the next calls
    }
    return answer(server, connection, pending);
  }

  static MHD_Result answer(WebServer& server, MHD_Connection* connection, Pending& pending) {
    WebServer::Response response;
    bool stream = false;
    // This route has a null answer function, so it must be caught before the call below.
    if (std::strcmp(pending.route->path, "/events") == 0) {
      // Takes the slot first and looks at the old count: with maxClients 2, the old values 0 and 1
      // pass, while 2 is refused and the slot given back.
      if (server.counters_.liveClients.fetch_add(1) >= server.config_.maxClients) {
        --server.counters_.liveClients;
        return refuse(server, connection, 503);
      }
      stream = true;
    } else {
      pending.route->answer(pending.request, response);
    }
    if (!stream) return queue(server, connection, response);
    auto* s = new Stream;
    s->server = &server;
    s->connection = connection;
    MHD_Response* r =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 32 * 1024, readStream, s, freeStream);
    // Without a response the library never took ownership, so the stream and its slot are released
    // here. After this point freeStream() does both, also when queueing fails and the last
    // reference is dropped below.
    if (!r) {
      delete s;
      --server.counters_.liveClients;
      return MHD_NO;
    }
    addHeaders(r, "text/event-stream");
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kStreamTimeout);
    const MHD_Result result = MHD_queue_response(connection, 200, r);
    MHD_destroy_response(r);
    return result;
  }

  // Called when the connection can take up to max bytes. It picks the next message if the last is
  // used up, or parks the stream, then copies one piece.
  static ssize_t readStream(void* cls, std::uint64_t, char* buffer, std::size_t max) {
    auto* s = static_cast<Stream*>(cls);
    WebServer& server = *s->server;
    // A new message is chosen only after the old one was copied whole, so an event is never cut
    // short by a newer frame. A slow client then jumps to the latest frame.
    if (!s->pending || s->offset >= s->pending->size()) {
      const auto now = SteadyClock::now();
      std::lock_guard<std::mutex> lock(server.mutex_);
      if (server.stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
      // While idle_ is set, latest_ dates from before the pause; a newly opened stream waits for
      // the fresh frame instead.
      const bool current = !server.idle_;
      if (current && server.sequence_ != s->sent) {
        // A stream that has every screen since the last change gets the
        // frame without it.
        const bool screenKnown = s->sent != 0 && s->sent >= server.screenSequence_;
        s->sent = server.sequence_;
        // With screenSequence_ 7 and sequence_ 9, a stream at 8 already has the current screen and
        // gets the short form, while one at 6 gets the full form.
        s->pending = screenKnown ? server.latestWithoutScreen_ : server.latest_;
      } else if (current && now - s->lastWrite >= kKeepAlive) {
        // A line starting with a colon is a comment in an event stream, so the page's script sees
        // nothing of it.
        static const auto keepAlive = std::make_shared<const std::string>(": keep-alive\n\n");
        s->pending = keepAlive;
      } else {
        // Nothing to send: parked until the next frame or keep-alive, so
        // the library does not call again at once.
        server.parked_.push_back(s);
        // Listing and suspending happen under one hold of mutex_. Otherwise stop(), which may run
        // on another thread, could resume the stream in between and leave it suspended for good.
        MHD_suspend_connection(s->connection);
        return 0;
      }
      s->offset = 0;
      s->lastWrite = now;
      ++server.counters_.eventsSent;
    }
    // If max is 32768 each time, a 70000-byte event goes out as 32768, 32768 and 4464 bytes.
    const std::size_t n = std::min(max, s->pending->size() - s->offset);
    std::memcpy(buffer, s->pending->data() + s->offset, n);
    s->offset += n;
    return static_cast<ssize_t>(n);
  }

  // A parked stream is never freed (its connection is suspended), so this
  // needs no lock of the parking list.
  static void freeStream(void* cls) {
    auto* s = static_cast<Stream*>(cls);
    // Returns the slot that answer() took; it comes before the delete because the server is
    // reached through the stream.
    --s->server->counters_.liveClients;
    delete s;
  }
};

std::string WebServer::Request::param(const std::string& name) const {
  const auto it = params.find(name);
  // A missing parameter and an empty one look alike here; parseNumber() turns both into -1. Use
  // has() where the difference matters.
  return it == params.end() ? std::string() : it->second;
}

bool tokenMatches(const std::string& presented, const std::string& expected) {
  // With no token configured nothing matches, not even an empty one, so nobody gets Full access.
  if (expected.empty()) return false;
  // Every byte of the longer of the two is looked at, whatever matches.
  const std::size_t n = std::max(presented.size(), expected.size());
  // Differing lengths count as a mismatch from the start; otherwise a text padded with zero bytes
  // would equal the shorter one.
  unsigned char diff = presented.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
    const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    // Differences pile up and are never cleared: 'a' against 'c' sets 0x02, and the result stays
    // non-zero whatever follows.
    diff |= static_cast<unsigned char>(a ^ b);
  }
  return diff == 0;
}

// Tries the bind and gives the port straight back, so the answer holds for this moment; start()
// can still fail later.
bool canListenOn(const std::string& address, int port, std::string* why) {
  const int fd = openListener(address, port, why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

WebServer::WebServer(const Config::Web& config, Sources sources)
    : config_(config), sources_(std::move(sources)), keyTokens_(kKeyBurst) {
  loopback_ = isLoopbackAddress(config_.address);
  js_ = kWebPageJs;
  const auto at = js_.find("__PALETTE__");
  // The placeholder is 11 characters long. The patched script is kept in js_, so the work is done
  // once and not per request.
  if (at != std::string::npos) js_.replace(at, 11, paletteJs());
  // Some routes capture this, and requests point into the table, so it is built once here and the
  // server must stay at its address.
  routes_ = routes();
}

WebServer::~WebServer() { stop(); }

WebServer::Access WebServer::access(const std::string& tokenHeader) const {
  // Without a token, watching is allowed on a loopback listener and nothing on others. A wrong
  // token gives None, less than sending none would on loopback.
  if (tokenHeader.empty()) return loopback_ ? Access::View : Access::None;
  return tokenMatches(tokenHeader, config_.token) ? Access::Full : Access::None;
}

bool WebServer::hostAllowed(const std::string& value, const std::string& local) const {
  // "name", "name:port", "[v6]" or "[v6]:port".
  std::string host;
  std::string port;
  // Brackets are needed because an IPv6 address has colons of its own. A bare "::1" is split at
  // its first colon below, leaves an empty host and is refused.
  if (!value.empty() && value.front() == '[') {
    const auto close = value.find(']');
    if (close == std::string::npos) return false;
    host = value.substr(1, close - 1);
    const std::string rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port = rest.substr(1);
    }
  } else {
    const auto colon = value.find(':');
    host = value.substr(0, colon);
    if (colon != std::string::npos) {
      port = value.substr(colon + 1);
      if (port.empty()) return false;
    }
  }
  if (host.empty()) return false;
  // Refuses "0", "70000" and anything that is not a number; no port at all is fine.
  if (!port.empty() && (parseNumber(port, 5) < 1 || parseNumber(port, 5) > 65535)) return false;
  host = lower(host);
  if (sameAddress(host, config_.address) || (!local.empty() && sameAddress(host, local))) {
    return true;
  }
  if (loopback_ && host == "localhost") return true;
  for (const std::string& name : config_.hosts) {
    if (lower(name) == host) return true;
  }
  return false;
}

std::vector<WebServer::Route> WebServer::routes() {
  // Each entry is method, path, least access and answer. Matching is exact on path and method, so
  // the order of entries does not matter.
  return {
      {"GET", "/", Access::None,
       [](const Request&, Response& r) {
         r.type = "text/html; charset=utf-8";
         r.body = kWebPageHtml;
       }},
      {"GET", "/app.css", Access::None,
       [](const Request&, Response& r) {
         r.type = "text/css; charset=utf-8";
         r.body = kWebPageCss;
       }},
      {"GET", "/app.js", Access::None,
       [this](const Request&, Response& r) {
         r.type = "text/javascript; charset=utf-8";
         r.body = js_;
       }},
      // What the page may offer: the key pad only to a token the server took.
      {"GET", "/info", Access::None,
       [this](const Request& q, Response& r) {
         // Indexed by the Access value, so the order must follow the enum.
         static const char* const kAccess[] = {"none", "view", "full"};
         r.type = "application/json";
         r.body = std::string("{\"keys\":") + (config_.keys ? "true" : "false") + ",\"access\":\"" +
                  kAccess[static_cast<int>(q.access)] + "\"}";
       }},
      // Answered as a stream by the request handler itself.
      {"GET", "/events", Access::View, nullptr},
      {"POST", "/key", Access::Full, [this](const Request& q, Response& r) { answerKey(q, r); }},
      // The master slider: percent=0 to 100, allowed as keys are.
      {"POST", "/master", Access::Full,
       [this](const Request& q, Response& r) { answerMaster(q, r); }},
  };
}

bool WebServer::mayChange(Response& response) {
  // Checked first, so with keys switched off a request gets 403 and costs nothing from the bucket.
  if (!config_.keys) {
    response.status = 403;
    return false;
  }
  std::lock_guard<std::mutex> lock(keyMutex_);
  const std::uint64_t now = nowMs();
  // Refills by elapsed time: 100 ms earn 100 * 50 / 1000 = 5 tokens, and the cap of 20 stops a
  // long pause from saving up more.
  keyTokens_ = std::min(kKeyBurst, keyTokens_ + (now - keyRefillMs_) * kKeysPerSecond / 1000.0);
  keyRefillMs_ = now;
  // A refusal takes no token but the refill time has moved on, so the fractions earned so far are
  // kept in keyTokens_.
  if (keyTokens_ < 1) {
    response.status = 429;
    return false;
  }
  keyTokens_ -= 1;
  return true;
}

void WebServer::answerMaster(const Request& request, Response& response) {
  // Comes before the parameters are read, so a malformed request uses up a token too.
  if (!mayChange(response)) return;
  const long percent = parseNumber(request.param("percent"), 3);
  if (percent < 0 || percent > 100 || !sources_.setMaster) {
    response.status = 400;
    return;
  }
  sources_.setMaster(static_cast<int>(percent));
  response.status = 204;
}

void WebServer::answerKey(const Request& request, Response& response) {
  if (!mayChange(response)) return;
  const long word = parseNumber(request.param("word"), 5);
  // A missing mods means no modifiers, while a present but unreadable one gives -1 and ends as
  // 400.
  const long mods = request.has("mods") ? parseNumber(request.param("mods"), 1) : 0;
  if (word < 0 || word > 0xFFFF || mods < 0 || mods > 7) {
    response.status = 400;
    return;
  }
  KeyEvent key;
  // The range check above makes both narrowing casts lossless.
  key.word = static_cast<std::uint16_t>(word);
  key.modifiers = static_cast<std::uint8_t>(mods);
  // No receiver, or one that returns false, gives 503; keysSent counts the accepted keys alone.
  if (!sources_.sendKey || !sources_.sendKey(key)) {
    response.status = 503;
    return;
  }
  ++counters_.keysSent;
  response.status = 204;
}

bool WebServer::start(std::string* error) {
  std::string why;
  listenFd_ = openListener(config_.address, config_.port, &why);
  if (listenFd_ < 0) {
    if (error) {
      *error = config_.port == 0
                   ? "web.listen: " + config_.address + ": cannot be bound (" + why + ")"
                   : "web.listen: " + config_.listen + ": the port cannot be had (" + why + ")";
    }
    return false;
  }
  // Differs from config_.port when that is 0.
  port_ = boundPort(listenFd_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the thread exists, so a server that was stopped can be started again.
    stopping_ = false;
  }
  // No flag asks for a thread of the library's own: it works when serveUntil() calls MHD_run().
  // Suspend and resume must be enabled for parked streams. The port argument is 0 because the
  // socket is already bound.
  daemon_ = MHD_start_daemon(
      MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO, 0, nullptr, nullptr,
      &WebServerCallbacks::onRequest, this, MHD_OPTION_LISTEN_SOCKET,
      static_cast<MHD_socket>(listenFd_), MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeout,
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      kConnectionsPerAddress, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_NOTIFY_CONNECTION, &WebServerCallbacks::notifyConnection, this,
      MHD_OPTION_URI_LOG_CALLBACK, &WebServerCallbacks::logUri, this, MHD_OPTION_END);
  if (!daemon_) {
    ::close(listenFd_);
    listenFd_ = -1;
    if (error) *error = "web.listen: " + config_.listen + ": the web server cannot start";
    return false;
  }
  // The library's epoll descriptor turns readable when any of its sockets does, so a single poll
  // entry covers them all.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD);
  epollFd_ = info ? info->epoll_fd : -1;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, because the loop uses daemon_, epollFd_ and wakeFd_ without a lock.
  framesThread_ = std::thread([this] { framesLoop(); });
  return true;
}

// Serves connections until the given time, or, with none given, until a stream opens. Returns true
// then, and false when stop() has been called.
bool WebServer::serveUntil(std::optional<SteadyClock::time_point> until) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return false;
    }
    const auto now = SteadyClock::now();
    long long waitMs = -1;  // no limit
    if (until) {
      if (now >= *until) return true;
      // Rounds up: with 0.4 ms left the cast gives 0, and polling for 0 ms would spin until the
      // time came.
      waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(*until - now).count() + 1;
    } else {
      if (counters_.liveClients.load() > 0) return true;
      // Heads that must come whole by their deadline are looked at as often
      // as between frames; without the eventfd stop() is seen as often.
      bool opening = wakeFd_ < 0;
      {
        std::lock_guard<std::mutex> lock(openingMutex_);
        opening = opening || !opening_.empty();
      }
      if (opening) waitMs = kHeadSweep.count();
    }
    MHD_UNSIGNED_LONG_LONG timeout = 0;
    if (MHD_get_timeout(daemon_, &timeout) == MHD_YES) {
      // Clamped because poll() takes an int.
      const auto libraryMs =
          static_cast<long long>(std::min<MHD_UNSIGNED_LONG_LONG>(timeout, INT_MAX));
      // A waitMs of -1 means no limit and must not enter the minimum, where it would always win.
      waitMs = waitMs < 0 ? libraryMs : std::min(waitMs, libraryMs);
    }
    // poll() ignores an entry with a negative descriptor, so a missing eventfd does no harm here.
    pollfd ready[2] = {{epollFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(ready, 2, static_cast<int>(waitMs));
    // Run whatever poll() returned, since the library's own timeouts also need handling when no
    // socket is ready.
    MHD_run(daemon_);
    // When a time is given, framesLoop() does the sweep itself between frames.
    if (!until) cutLateHeads();
  }
}

void WebServer::cutLateHeads() {
  const auto now = SteadyClock::now();
  std::lock_guard<std::mutex> lock(openingMutex_);
  for (auto& [connection, opening] : opening_) {
    // Entries stay until the whole request has arrived, so a slow POST body is cut as well as a
    // slow head.
    if (opening.cut || now - opening.since < kHeadDeadline || opening.fd < 0) continue;
    // The library sees the end of the connection and closes it itself.
    ::shutdown(opening.fd, SHUT_RDWR);
    // The entry remains until the closing notification, and this mark keeps it from being shut and
    // counted twice.
    opening.cut = true;
    ++counters_.headsCut;
  }
}

void WebServer::framesLoop() {
  WebFrame previous;
  std::string screenJson;
  bool first = true;
  auto next = SteadyClock::now();
  auto lastWake = next;
  auto lastSweep = next;
  for (;;) {
    if (counters_.liveClients.load() == 0) {
      // Nobody watches: no frames until a view opens, and then its first
      // one at once, whatever the last one was.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_ = true;
      }
      if (!serveUntil(std::nullopt)) return;
      first = true;
      next = SteadyClock::now();
    }
    // The connections are served on this thread between frames.
    if (!serveUntil(next)) return;
    // Adds to the planned time and not to the current one, so small delays do not add up.
    next += kFramePeriod;
    const auto now = SteadyClock::now();
    if (now - lastSweep >= kHeadSweep) {
      cutLateHeads();
      lastSweep = now;
    }
    WebFrame frame;
    if (sources_.snapshot) sources_.snapshot(frame);
    const bool changed = first || !(frame == previous);
    std::shared_ptr<const std::string> json;
    std::shared_ptr<const std::string> withoutScreen;
    bool screenChanged = false;
    if (changed) {
      // Kept apart from changed: if something other than the cells moved, streams that know the
      // screen can be sent the short form.
      screenChanged = first || frame.cells != previous.cells;
      first = false;
      previous = frame;
      // The screen is encoded only when it changed.
      if (screenChanged) screenJson = webScreenJson(frame.cells);
      json =
          std::make_shared<const std::string>("data: " + webFrameJson(frame, screenJson) + "\n\n");
      // Passes "null" in place of the screen for streams that already have it; the empty line ends
      // the event.
      withoutScreen =
          std::make_shared<const std::string>("data: " + webFrameJson(frame, "null") + "\n\n");
      ++counters_.framesBuilt;
    }
    // With nothing new, parked streams are still woken once per kKeepAlive, so that readStream()
    // can decide whether a keep-alive is due.
    if (!changed && now - lastWake < kKeepAlive) continue;
    lastWake = now;
    // The texts were built before taking the lock, which now covers just the swap and the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    if (changed) {
      idle_ = false;
      latest_ = std::move(json);
      latestWithoutScreen_ = std::move(withoutScreen);
      ++sequence_;
      // Marks the frame that last brought a new screen; readStream() compares each stream's sent
      // with it.
      if (screenChanged) screenSequence_ = sequence_;
    }
    for (Stream* s : parked_) MHD_resume_connection(s->connection);
    // Resumed streams are asked again at the next MHD_run(), and those with nothing to send park
    // themselves anew.
    parked_.clear();
  }
}

void WebServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock that readStream() parks under, so no stream can park after this; the
    // library requires suspended connections to be resumed before it is stopped.
    stopping_ = true;
    for (Stream* s : parked_) MHD_resume_connection(s->connection);
    parked_.clear();
  }
  if (wakeFd_ >= 0) {
    // An eventfd takes exactly 8 bytes. Nobody reads it back, so it stays readable and no later
    // poll() can sleep through the stop.
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
      // Only a counter at its end fails, and that is readable already.
    }
  }
  // Joined before the eventfd is closed and the daemon stopped, because the thread uses both until
  // it returns.
  if (framesThread_.joinable()) framesThread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  if (daemon_) {
    // The library closes the listening socket it was given.
    MHD_stop_daemon(daemon_);
    // Cleared together with the descriptors, so a second stop(), such as the destructor's, finds
    // nothing left to do.
    daemon_ = nullptr;
    listenFd_ = -1;
  }
}

}  // namespace dimoria::platform
