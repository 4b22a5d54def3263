// One screen between keys. Every screen of the console has the same few
// hooks and one loop runs them: runScreen opens the screen, gives it one
// pass of work and a drawing of what changed, waits for a key (sleeping
// until a key arrives or the tick changed what is shown), hands the key
// to the screen (read as a command by default, so Alt+F10 holds the
// output) and closes it when the screen says it is left. A screen that
// opens another one (a list from a field, a dialog) runs it through the
// same loop from inside its own key hook.
#pragma once

#include <cstdint>
#include <functional>

namespace dimoria::ui {

class TextScreen;

class Screen {
 public:
  virtual ~Screen() = default;

  // Entry: the windows, cursors and first values.
  virtual void open() = 0;
  // One key; false when the key leaves the screen.
  virtual bool key(std::uint16_t key) = 0;
  // Brings the screen up to date: draws what changed since the last call.
  virtual void draw() = 0;
  // Leaving: files written, windows removed, the state for next time kept.
  virtual void close() {}
  // The work of one pass of the loop before it waits for a key: the cue
  // scheduler, the contact inputs, the weekly timer. Called once before
  // every wait.
  virtual void pass() {}
  // True when the screen is to be left without a key (a quit requested,
  // a run that ended by itself); looked at after every pass and key.
  virtual bool finished() const { return false; }
  // How keys reach the screen: as commands (Alt+F10 toggles the hold and
  // is then handed on too) or raw, as typed (the field editor, pick lists
  // and questions take every key themselves, Alt+F10 included).
  enum class Keys { Commands, Raw };
  virtual Keys keys() const { return Keys::Commands; }
};

// Runs `screen` from open to close.
void runScreen(TextScreen& text, Screen& screen);

// A screen of two hooks for the small loops of a tool or a dialog: `draw`
// before every wait, `key` for every key (false leaves).
void runKeys(TextScreen& text, const std::function<void()>& draw,
             const std::function<bool(std::uint16_t)>& key,
             Screen::Keys keys = Screen::Keys::Commands);

}  // namespace dimoria::ui
