// SIGTERM and SIGHUP end the console through its orderly shut-down. The
// signals are blocked and taken by a thread of their own with sigwait, so
// the shut-down runs as ordinary code, not inside a signal handler.
#pragma once

#include <functional>

namespace dimoria::platform {

// Blocks SIGTERM and SIGHUP in the calling thread (threads created later
// inherit the mask, so call this before any other thread exists) and starts
// a detached thread that waits for the first of them and calls `onSignal`
// with its number, once.
void startShutdownSignalThread(std::function<void(int signalNumber)> onSignal);

// Ignores the job-control stop signals SIGTSTP, SIGTTIN and SIGTTOU from
// outside: a console that stops freezes the stage. Ctrl+Z stays a key
// (the terminal runs raw). Call it before the terminal is set up, so that
// curses keeps its hands off SIGTSTP; spawned commands get the defaults
// back.
void ignoreJobControlStops();

// Ends the process at once with `code`, without running exit handlers or
// destructors (the caller has already shut down).
[[noreturn]] void endProcessNow(int code);

}  // namespace dimoria::platform
