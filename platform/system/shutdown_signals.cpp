#include "platform/system/shutdown_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace dimoria::platform {

void startShutdownSignalThread(std::function<void(int)> onSignal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, onSignal = std::move(onSignal)] {
    int number = 0;
    while (sigwait(&set, &number) != 0) {
    }
    onSignal(number);
  }).detach();
}

void ignoreJobControlStops() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(number, &ignore, nullptr);
}

void endProcessNow(int code) { _exit(code); }

}  // namespace dimoria::platform
