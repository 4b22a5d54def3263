// Helpers for the cue editor's screen tests: programs put into the store
// and read back, and an editor driven key by key on the screen harness.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "control/screen_harness.h"
#include "cue/cue_editor.h"
#include "data/records.h"
#include "ui/keys.h"

namespace dimoria::cue {

using control::ScreenHarness;

inline data::CueLine sceneLine(std::int32_t start, int slotA) {
  data::CueLine l{};
  l.type = data::CueScene;
  l.startTime = start;
  l.body.scene.crossTicks = 50;
  l.body.scene.curve = 'N';
  l.body.scene.slotA = static_cast<std::int16_t>(slotA);
  l.body.scene.slotB = l.body.scene.slotC = -1;
  return l;
}

inline data::CueLine blankLine(std::int32_t start) {
  data::CueLine l{};
  l.type = data::CueBlank;
  l.startTime = start;
  return l;
}

// Program p of the store as the lines given, the rest empty.
inline void putProgram(ScreenHarness& h, int p, std::initializer_list<data::CueLine> lines) {
  data::CueProgram& half0 = h.show->cueBuffer.halves[0];
  std::memset(&half0, 0, sizeof half0);
  int i = 0;
  for (const data::CueLine& l : lines) half0.lines[i++] = l;
  h.show->store.storeProgram(p);
}

inline data::CueProgram programOf(ScreenHarness& h, int p) {
  h.show->store.loadProgram(p, 0);
  return h.show->cueBuffer.halves[0];
}

// One editor driven key by key; keys the field editor reads come from the
// harness's script.
struct Editor {
  ScreenHarness h;
  CueEditor e{h.services};
  void open() { h.openScreen(e); }
  void press(std::uint16_t key, int times = 1) {
    for (int i = 0; i < times; ++i) h.press(e, key);
  }
  // A field entry: the first character is the key, the rest typed into the
  // field editor, then Enter.
  void enter(const char* text) {
    h.type(text + 1);
    h.key(ui::kKeyEnter);
    press(static_cast<std::uint8_t>(text[0]));
  }
  data::CueProgram program(int p = 0) { return programOf(h, p); }
};

}  // namespace dimoria::cue
