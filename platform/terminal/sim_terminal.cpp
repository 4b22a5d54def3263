/*
 * Runs a scripted keyboard against a clock that moves only through advanceTo. The push methods
 * queue keys with absolute due times, and readKey and keyWaiting move the clock towards the front
 * key or their timeout. Due times never decrease along the queue, so checking the front is enough.
 * Once the queue is empty, idle limits how long a program may go on waiting.
 */
#include "platform/terminal/sim_terminal.h"

#include <algorithm>

namespace dimoria::platform {

void SimTerminal::pushKey(std::uint16_t word, int delayMs, std::uint8_t modifiers) {
  // Delays add up from the previous key: at time 0, delays of 100 and 50 give due times 100 and
  // 150.
  std::uint64_t base = std::max(lastDue_, now_);
  lastDue_ = base + static_cast<std::uint64_t>(std::max(delayMs, 0));
  keys_.push_back({{word, modifiers, false}, lastDue_});
}

void SimTerminal::pushEvent(const KeyEvent& event, int delayMs) {
  pushKey(event.word, delayMs, event.modifiers);
  keys_.back().event.unconvertible = event.unconvertible;
}

void SimTerminal::pushKeys(std::initializer_list<std::uint16_t> words) {
  for (auto w : words) pushKey(w);
}

void SimTerminal::pushText(std::string_view bytes) {
  for (char c : bytes) pushKey(static_cast<std::uint8_t>(c));
}

std::string SimTerminal::textAt(int x, int y, int n) const {
  std::string s;
  for (int i = 0; i < n && x + i <= kColumns; ++i)
    s.push_back(static_cast<char>(cellAt(x + i, y).ch));
  return s;
}

void SimTerminal::present(const Cells& cells) {
  shown_ = cells;
  ++presents_;
}

void SimTerminal::advanceTo(std::uint64_t t) {
  if (t <= now_) return;
  now_ = t;
  if (onTimeAdvance) onTimeAdvance(now_);
}

void SimTerminal::idle(std::uint64_t ms) {
  advanceTo(now_ + ms);
  // Counted from the last key read, not from the moment the queue ran empty.
  if (keys_.empty() && now_ - idleSince_ > idleLimitMs) throw SimKeysExhausted();
}

std::optional<KeyEvent> SimTerminal::readKey(int timeoutMs) {
  if (keys_.empty()) {
    if (timeoutMs < 0) throw SimKeysExhausted();
    idle(static_cast<std::uint64_t>(timeoutMs));
    return std::nullopt;
  }
  const Scripted& k = keys_.front();
  if (k.due > now_) {
    // A key due exactly at the timeout is still delivered.
    if (timeoutMs >= 0 && k.due > now_ + static_cast<std::uint64_t>(timeoutMs)) {
      advanceTo(now_ + static_cast<std::uint64_t>(timeoutMs));
      return std::nullopt;
    }
    advanceTo(k.due);
  }
  // Copied out first, because pop_front destroys the entry.
  KeyEvent e = keys_.front().event;
  keys_.pop_front();
  idleSince_ = now_;
  return e;
}

bool SimTerminal::keyWaiting(int timeoutMs) {
  const std::uint64_t limit = now_ + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    if (!keys_.empty() && keys_.front().due <= now_) return true;
    // A due key is checked before this, so it leaves a pending wake for a later wait. The exchange
    // clears the flag, so one wake ends one wait.
    if (woken_.exchange(false)) {
      ++wokenWaits_;
      return false;
    }
    if (now_ >= limit) break;
    // The next multiple strictly after now_: 5 goes to 20, and 20 goes to 40, so each pass makes
    // progress.
    std::uint64_t next = std::min(limit, (now_ / kWakeStepMs + 1) * kWakeStepMs);
    if (!keys_.empty()) next = std::min(next, keys_.front().due);
    advanceTo(next);
  }
  ++timedOutWaits_;
  // Moves no time, but applies the idle limit so that a polling loop without keys ends.
  idle(0);
  return false;
}

void SimTerminal::sleepMs(int ms) {
  if (ms > 0) advanceTo(now_ + static_cast<std::uint64_t>(ms));
}

}  // namespace dimoria::platform
