// The run screen's keys for called run and the grand master: F3 switches
// the selected program between timed and called run, Space (and Enter
// when no entry is open) is GO, Backspace is BACK, a digit opens the cue
// number entry (Enter: GO to that cue), F9 opens the master level entry.
// Entries are typed on the window's message line one key at a time, so
// the run loop (and every timed program) goes on while the operator types.
// Also the GO, BACK and GO-to calls from outside, taken in the loop's pass.
#pragma once

#include <cstdint>
#include <string>

#include "control/called_run.h"
#include "control/screen_services.h"
#include "ui/window.h"

namespace dimoria::control {

class CalledKeys {
 public:
  explicit CalledKeys(ScreenServices& s);
  // Opening the screen: calls from outside are taken from now on.
  void open();
  // Leaving: calls from outside are dropped again.
  void close();
  // True when the key was taken; `n` is the selected program.
  bool key(ui::Window& window, int n, std::uint16_t key);
  // The calls from outside that arrived since the last pass.
  void pass(ui::Window& window);
  bool entryOpen() const { return entry_ != Entry::None; }

 private:
  enum class Entry { None, Cue, Master };
  void openEntry(ui::Window& window, Entry entry, std::string text);
  void drawEntry(ui::Window& window);
  void finishEntry(ui::Window& window, int n);
  void closeEntry(ui::Window& window);
  void say(ui::Window& window, CallResult result);
  void message(ui::Window& window, const char* utf8, bool error);

  ScreenServices& s_;
  RemoteCalls& calls_;
  Entry entry_ = Entry::None;
  std::string text_;
  bool messageShown_ = false;
};

}  // namespace dimoria::control
