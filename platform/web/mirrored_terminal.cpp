#include "platform/web/mirrored_terminal.h"

#include <algorithm>

namespace dimoria::platform {

namespace {
constexpr std::size_t kInjectedMax = 64;
}  // namespace

bool MirroredTerminal::inject(const KeyEvent& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (injected_.size() >= kInjectedMax) return false;
    injected_.push_back(key);
  }
  // Ends the keyboard wait in progress, so the key is taken at once.
  inner_.wake();
  return true;
}

std::uint64_t MirroredTerminal::snapshot(Cells& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out = shown_;
  return version_;
}

void MirroredTerminal::present(const Cells& cells) {
  inner_.present(cells);
  std::lock_guard<std::mutex> lock(mutex_);
  if (cells != shown_) {
    shown_ = cells;
    ++version_;
  }
}

bool MirroredTerminal::injectedWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !injected_.empty();
}

// A key from the web view wakes the keyboard's wait (inject), so the wait
// ends as soon as either source has a key, or on any other wake-up.
bool MirroredTerminal::keyWaiting(int timeoutMs) {
  if (injectedWaiting()) return true;
  if (inner_.keyWaiting(timeoutMs)) return true;
  return injectedWaiting();
}

std::optional<KeyEvent> MirroredTerminal::readKey(int timeoutMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!injected_.empty()) {
      const KeyEvent key = injected_.front();
      injected_.pop_front();
      return key;
    }
  }
  // readKey itself is not woken: wait through keyWaiting, which is.
  const std::uint64_t start = inner_.nowMs();
  for (;;) {
    // Without a timeout, waits of a second each until a key comes.
    int left = 1000;
    if (timeoutMs >= 0) {
      const std::uint64_t spent = inner_.nowMs() - start;
      if (spent >= static_cast<std::uint64_t>(timeoutMs) && timeoutMs > 0) return std::nullopt;
      left = timeoutMs - static_cast<int>(spent);
      if (left < 0) left = 0;
    }
    if (keyWaiting(left)) break;
    if (left == 0) return std::nullopt;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!injected_.empty()) {
      const KeyEvent key = injected_.front();
      injected_.pop_front();
      return key;
    }
  }
  return inner_.readKey(0);
}

}  // namespace dimoria::platform
