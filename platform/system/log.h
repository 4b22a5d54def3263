// The console's log: what an operator or a technician needs to know later
// (start-up, peers that come and go, failed saves, shut-down), written to
// syslog under the name "dimoria" (the journal under systemd). Nothing is
// written before openLog, so tests and tools that never open it stay quiet.
// Every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace dimoria::platform {

enum class LogLevel { Error, Warning, Notice, Info };

// Starts the log. An empty `socketPath` means syslog(3); otherwise each
// message goes as one syslog datagram to the Unix datagram socket at that
// path (a test binds its own socket instead of /dev/log).
void openLog(const std::string& socketPath = "");
// Stops the log; later messages are dropped.
void closeLog();
bool logOpen();

// One message, one line: control characters (a newline in a file name)
// are written as '?', so a message never forges a second line.
void logMessage(LogLevel level, std::string_view text);
inline void logError(std::string_view text) { logMessage(LogLevel::Error, text); }
inline void logWarning(std::string_view text) { logMessage(LogLevel::Warning, text); }
inline void logNotice(std::string_view text) { logMessage(LogLevel::Notice, text); }
inline void logInfo(std::string_view text) { logMessage(LogLevel::Info, text); }

}  // namespace dimoria::platform
