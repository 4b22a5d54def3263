// Helpers for the transport tests: free loopback ports, child processes
// with bounded waits, the wake-ups of a thread, a tshark capture on lo,
// olad as an unprivileged user with its HTTP interface, and plain HTTP
// requests to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dimoria::platform::testing {

using namespace std::chrono_literals;

// A port that was free on 127.0.0.1 a moment ago.
int freeUdpPort();
int freeTcpPort();

// True when `name` is an executable on PATH.
bool haveProgram(const std::string& name);

// Polls `done` every few milliseconds until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// How often the threads of this process named `name` woke from a wait
// during the next `span` (their voluntary context switches, counted by the
// kernel); nullopt when no thread has that name.
std::optional<long> wakeUpsOver(const std::string& name, std::chrono::milliseconds span);

class Child {
 public:
  Child() = default;
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv with stdout and stderr into the files; false when it cannot.
  bool start(const std::vector<std::string>& argv, const std::string& outFile,
             const std::string& errFile);
  // Waits for the exit; -1 when it is still running at the deadline.
  int wait(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL after a short grace time.
  void stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

std::string readFile(const std::string& path);
// A fresh directory under the test temp dir.
std::string makeTempDir(const std::string& stem);

// tshark on lo with a capture filter on one UDP port; fields as tab
// separated lines, one a packet.
class Capture {
 public:
  ~Capture();
  // Starts and waits until tshark is capturing. `extra` are dissector
  // options (heuristics, decode-as, preferences).
  bool start(int port, int count, const std::vector<std::string>& extra,
             const std::vector<std::string>& fields);
  // Waits for tshark to capture its packets and end; the lines it printed.
  std::vector<std::vector<std::string>> finish(std::chrono::milliseconds timeout);
  std::string errors() const;

  // Only packets sent to the port, not from it: a capture of what a board
  // sends is then never joined by another test's packets whose ephemeral
  // source port happens to be the same number.
  bool toPortOnly = false;

 private:
  Child child_;
  std::string dir_;
};

// olad run as an unprivileged user with every network plugin off and the
// dummy plugin on, RPC and HTTP on free loopback ports.
class Olad {
 public:
  ~Olad();
  bool start();  // waits for its HTTP interface
  void stop();
  int rpcPort() const { return rpcPort_; }
  int httpPort() const { return httpPort_; }
  std::string log() const;
  // Patches the first dummy output port to `universe`.
  bool patchDummyOutput(int universe);
  // The levels of a universe as olad shows them (/get_dmx).
  std::vector<int> levels(int universe);
  // Sends levels into a universe through olad (/set_dmx).
  bool setLevels(int universe, const std::vector<int>& levels);

 private:
  Child child_;
  std::string dir_;
  int rpcPort_ = 0;
  int httpPort_ = 0;
};

// The levels of tshark's text of an E1.31 DMX block: rows "001-020: 3 A ..."
// separated by commas, hex levels, a "|" in the middle of each row.
std::vector<int> acnLevels(const std::string& text);

// One HTTP/1.0 request to 127.0.0.1; the body of the answer, empty on failure.
std::string httpRequest(int port, const std::string& method, const std::string& path,
                        const std::string& body = "");

}  // namespace dimoria::platform::testing
