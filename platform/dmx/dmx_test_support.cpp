/*
 * Runs tshark and olad as child processes for tests and talks to olad over HTTP on loopback.
 * Capture and Olad each hold a Child and a temporary directory; the child's output goes to files
 * there, which are read back as text and parsed. Readiness and exit are both detected by polling
 * through waitFor, so a slow machine costs time up to a limit. A capture has to be started before
 * the traffic it should see, and finish then collects the rows. Olad must have started before its
 * universe calls can get an answer.
 */
#include "platform/dmx/dmx_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace dimoria::platform::testing {

namespace {

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back. The
// result is 0 if either call fails. The socket is closed before returning so the caller can bind
// the port, which means the number is not reserved and should be used soon.
int freePort(int type) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Empty fields between tabs are kept, but one after the last tab is not: "a\t\tb" gives three
// fields and "a\t" gives one. Rows can therefore be shorter than the requested field list, so
// check the size before indexing.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

}  // namespace

int freeUdpPort() { return freePort(SOCK_DGRAM); }
int freeTcpPort() { return freePort(SOCK_STREAM); }

bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// The condition is tested before the clock, so even a zero timeout checks it once. The deadline is
// not enforced inside done(), so a slow condition can overrun it.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

namespace {

// The voluntary context switches of the threads named `name`, summed.
std::optional<long> voluntarySwitches(const std::string& name) {
  namespace fs = std::filesystem;
  // Stays empty until a matching thread is found, which keeps "no such thread" apart from a count
  // of zero.
  std::optional<long> total;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    // Linux cuts thread names to 15 characters, so a longer name never matches here.
    if (comm != name) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      const std::string key = "voluntary_ctxt_switches:";
      // The key has to match at the start of the line, because "nonvoluntary_ctxt_switches:"
      // contains the same text.
      if (line.rfind(key, 0) == 0) total = total.value_or(0) + std::stol(line.substr(key.size()));
    }
  }
  return total;
}

}  // namespace

// A thread makes a voluntary switch when it blocks, so the growth of the count over the span
// approximates how often it woke and slept again. The result is empty if no thread had that name
// at either sample.
std::optional<long> wakeUpsOver(const std::string& name, std::chrono::milliseconds span) {
  const auto before = voluntarySwitches(name);
  std::this_thread::sleep_for(span);
  const auto after = voluntarySwitches(name);
  if (!before || !after) return std::nullopt;
  return *after - *before;
}

// Expects a non-empty argv, since args[0] names the program, and no child still running, since
// pid_ is overwritten. The program is looked up in PATH. Both output files are truncated on each
// start.
bool Child::start(const std::vector<std::string>& argv, const std::string& outFile,
                  const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> args;
  // These pointers borrow the strings in argv, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int r = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A negative pid_ means there is no child, which wait and stop both test first.
  if (r != 0) pid_ = -1;
  return r == 0;
}

int Child::wait(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return -1;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has been
  // reaped.
  bool ended = waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  // On a timeout pid_ is kept, so stop can still signal the child.
  if (!ended) return -1;
  // The pid may be reused once reaped, so forgetting it keeps a later stop from signalling an
  // unrelated process.
  pid_ = -1;
  // Death by signal is reported as in a shell: SIGKILL, number 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Child::stop() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  // A negative result with pid_ still set means SIGTERM did not end the child in time. The second
  // wait reaps it after SIGKILL.
  if (wait(3000ms) < 0 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait(3000ms);
  }
}

// A file that does not exist reads as an empty string, so callers can poll for it before the child
// has created it.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string makeTempDir(const std::string& stem) {
  std::string pattern = std::filesystem::path(::testing::TempDir()) / (stem + "_XXXXXX");
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  // Failure gives an empty string.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  const char* dir = ::mkdtemp(buffer.data());
  return dir ? std::string(dir) : std::string();
}

Capture::~Capture() {
  // The child goes first so that it is not still writing into the directory being removed.
  child_.stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool Capture::start(int port, int count, const std::vector<std::string>& extra,
                    const std::vector<std::string>& fields) {
  dir_ = makeTempDir("tshark");
  // With "-c" tshark exits by itself after count packets, which is what finish waits for. "-l"
  // flushes after each packet, so rows already captured survive an early stop.
  std::vector<std::string> argv = {
      "tshark",
      "-i",
      "lo",
      "-l",
      "-n",
      "-f",
      (toPortOnly ? "udp dst port " : "udp port ") + std::to_string(port),
      "-c",
      std::to_string(count)};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // The tab separator has to agree with splitTabs.
  argv.insert(argv.end(), {"-T", "fields", "-E", "separator=/t"});
  for (const std::string& f : fields) argv.insert(argv.end(), {"-e", f});
  if (!child_.start(argv, dir_ + "/out", dir_ + "/err")) return false;
  // tshark reports "Capture started." when its dumpcap child has opened lo;
  // the filter is attached a moment later.
  bool up = waitFor(
      [&] { return readFile(dir_ + "/err").find("Capture started") != std::string::npos; }, 20s);
  if (up) std::this_thread::sleep_for(300ms);
  return up;
}

std::vector<std::vector<std::string>> Capture::finish(std::chrono::milliseconds timeout) {
  // Returns early once tshark has its packets. Otherwise the stop below ends it, and the rows
  // captured so far are still returned.
  child_.wait(timeout);
  child_.stop();
  std::vector<std::vector<std::string>> lines;
  std::istringstream out(readFile(dir_ + "/out"));
  std::string line;
  while (std::getline(out, line))
    if (!line.empty()) lines.push_back(splitTabs(line));
  return lines;
}

std::string Capture::errors() const { return readFile(dir_ + "/err"); }

std::string httpRequest(int port, const std::string& method, const std::string& path,
                        const std::string& body) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  // Limits each recv to two seconds, so a silent server cannot hang the test.
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "";
  }
  // Under HTTP/1.0 the server closes the connection after its reply, and the read loop below takes
  // that as the end of the answer.
  std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  if (method == "POST")
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto split = answer.find("\r\n\r\n");
  // In "HTTP/1.1 200 OK" the text " 200 " starts at index 8. The bound of 12 keeps a match later
  // in the reply from counting, and npos exceeds it too. An empty result can thus mean a failure
  // or an empty body.
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.find(" 200 ") > 12 || split == std::string::npos)
    return "";
  return answer.substr(split + 4);
}

Olad::~Olad() {
  stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool Olad::start() {
  // Directory, configuration and ports are set up once, so a start after stop reuses them.
  if (dir_.empty()) {
    dir_ = makeTempDir("olad");
    const char* off[] = {"artnet",    "e131",       "espnet",  "ftdidmx", "gpio",
                         "karate",    "kinet",      "milinst", "opendmx", "openpixelcontrol",
                         "osc",       "pathport",   "renard",  "sandnet", "shownet",
                         "spi",       "stageprofi", "uartdmx", "usbdmx",  "usbpro",
                         "dmx4linux", "nanoleaf"};
    for (const char* p : off) std::ofstream(dir_ + "/ola-" + p + ".conf") << "enabled = false\n";
    std::ofstream(dir_ + "/ola-dummy.conf") << "enabled = true\nports = 1\n";
    rpcPort_ = freeTcpPort();
    httpPort_ = freeTcpPort();
  }
  std::vector<std::string> argv;
  // olad refuses to run as root.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      ::chown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid);
    // setpriv replaces itself with olad, so the pid held by child_ is the daemon's and stop
    // signals it directly.
    argv = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
            "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
  }
  argv.insert(argv.end(),
              {"olad", "-c", dir_, "-r", std::to_string(rpcPort_), "-p", std::to_string(httpPort_),
               "-i", "127.0.0.1", "--no-register-with-dns-sd", "-l", "2"});
  if (!child_.start(argv, dir_ + "/olad.out", dir_ + "/olad.log")) return false;
  // A refused connection yields an empty string, so this retries until the web server answers.
  return waitFor([&] { return !httpRequest(httpPort_, "GET", "/json/server_stats").empty(); }, 20s);
}

void Olad::stop() { child_.stop(); }

std::string Olad::log() const { return readFile(dir_ + "/olad.log"); }

bool Olad::patchDummyOutput(int universe) {
  std::string answer =
      httpRequest(httpPort_, "POST", "/new_universe",
                  "id=" + std::to_string(universe) + "&name=dimoria&add_ports=1-O-0");
  return answer.find("\"ok\": true") != std::string::npos;
}

// Takes the numbers between the first '[' and the next ']': "[255,0,10]" gives 255, 0, 10. A
// failed request gives an empty list, as does an empty array.
std::vector<int> Olad::levels(int universe) {
  std::string answer = httpRequest(httpPort_, "GET", "/get_dmx?u=" + std::to_string(universe));
  std::vector<int> out;
  auto open = answer.find('[');
  auto close = answer.find(']', open);
  if (open == std::string::npos || close == std::string::npos) return out;
  std::istringstream list(answer.substr(open + 1, close - open - 1));
  std::string item;
  while (std::getline(list, item, ','))
    if (!item.empty()) out.push_back(std::stoi(item));
  return out;
}

bool Olad::setLevels(int universe, const std::vector<int>& levels) {
  std::string d;
  for (int v : levels) {
    if (!d.empty()) d += ',';
    d += std::to_string(v);
  }
  std::string answer =
      httpRequest(httpPort_, "POST", "/set_dmx", "u=" + std::to_string(universe) + "&d=" + d);
  return answer.find("ok") != std::string::npos;
}

// Each comma-separated row is a label, a colon and hex bytes, with "|" as a divider to skip. "1:
// ff 00 | 80" gives 255, 0, 128, and a row without a colon is ignored.
std::vector<int> acnLevels(const std::string& text) {
  std::vector<int> out;
  std::istringstream rows(text);
  std::string row;
  while (std::getline(rows, row, ',')) {
    const auto colon = row.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream tokens(row.substr(colon + 1));
    std::string t;
    while (tokens >> t)
      if (t != "|") out.push_back(std::stoi(t, nullptr, 16));
  }
  return out;
}

}  // namespace dimoria::platform::testing
