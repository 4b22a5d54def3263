#include "platform/web/mirrored_terminal.h"

#include <algorithm>

namespace dimoria::platform {

namespace {
constexpr std::size_t kInjectedMax = 64;
// An injected key is noticed within this while the keyboard is waited for.
constexpr int kSliceMs = 10;
}  // namespace

bool MirroredTerminal::inject(const KeyEvent& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (injected_.size() >= kInjectedMax) return false;
  injected_.push_back(key);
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

// The keyboard is waited for in short slices so that a key from the web
// view is taken within one slice; without a timeout it is waited for until
// either source has a key.
bool MirroredTerminal::keyWaiting(int timeoutMs) {
  if (injectedWaiting()) return true;
  int left = timeoutMs;
  for (;;) {
    const int slice = left < 0 ? kSliceMs : std::min(left, kSliceMs);
    if (inner_.keyWaiting(slice)) return true;
    if (injectedWaiting()) return true;
    if (left >= 0) {
      left -= slice;
      if (left <= 0) return false;
    }
  }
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
  if (!keyWaiting(timeoutMs)) return std::nullopt;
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
