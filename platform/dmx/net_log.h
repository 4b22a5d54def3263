// What the network transports have to tell a technician (send errors,
// dropped senders, a full source table) goes through logLine, one line at a
// time, from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace dimoria::platform {

// A warning for the technician: to the console's log (syslog) once it is
// open, else "dimoria: LINE" on standard error (before the terminal is
// touched, and in tests and tools that never open the log).
void logLine(const std::string& line);

// A count of dropped packets reported at most once a minute while it grows:
// "WHAT: N (+D in the last minute), last from SENDER".
class DropReport {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{60};

  explicit DropReport(std::string what, std::function<void(const std::string&)> log = logLine)
      : what_(std::move(what)), log_(std::move(log)) {}

  // One more packet dropped; `from` names its sender.
  void drop(const std::string& from, Clock::time_point now = Clock::now());
  // Writes the line when the count grew and the interval has passed.
  void poll(Clock::time_point now = Clock::now());
  // When poll() will write the next line: while drops wait to be told, the
  // end of the interval; unset while there are none (a drop is told at
  // once, or sets this). A receiver that sleeps until then tells the last
  // drops of a burst on time.
  std::optional<Clock::time_point> nextDue() const;
  std::uint64_t count() const;

 private:
  std::string what_;
  std::function<void(const std::string&)> log_;
  mutable std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::uint64_t reported_ = 0;
  std::string last_;
  Clock::time_point lastReport_{};
  bool everReported_ = false;
};

}  // namespace dimoria::platform
