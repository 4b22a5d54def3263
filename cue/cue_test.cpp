/*
 * Runs the cue under the editor's cursor on the program's own player and keeps the two in step.
 * Firing takes one path: the next line is looked up, the player's line fields are set under the
 * gate, and the runner fires the line once the gate is released. The player's topLine doubles as
 * the note of where the test began, so F8 reads it back and the end of the run restores the saved
 * value.
 */
#include "cue/cue_test.h"

#include "control/run_screen.h"
#include "cue/cue_buffer.h"
#include "cue/cue_tools.h"
#include "platform/text/sjis.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/screen.h"

namespace dimoria::cue {

using platform::sjis;

void testCueLine(FieldContext& c) { runCueTest(c); }

void runCueTest(FieldContext& c) {
  control::ScreenServices& s = c.s;
  const int p = c.p;
  engine::Player& player = s.engine.players[p];
  const std::int16_t mode = s.memory.get<CueViewState>().displayMode;
  control::RunDesk desk(s, sjis("キューのテスト実行"), 0x1001,
                        sjis("$$$表示換| 前ｷｭｰ| 次ｷｭｰ|$元位置|$ 暗転"));

  const int begin = c.line();
  const int next = s.runner.lineAfter(p, begin);
  const int count = s.show.store.countProgramLines(p);
  std::int16_t savedTop = 0;
  {
    // The old topLine is read in the same hold that overwrites it, so the value put back at the
    // end is the one the player had just before the test.
    platform::GateHold hold(s.show.gate);
    savedTop = player.topLine;
    player.topLine = static_cast<std::int16_t>(begin);
    player.currentLine = static_cast<std::int16_t>(begin);
    player.nextLine = static_cast<std::int16_t>(next);
    player.lineCount = static_cast<std::int16_t>(count);
  }
  s.runner.fireLine(p, begin);

  auto fire = [&] {
    const int line = c.line();
    const int after = s.runner.lineAfter(p, line);
    {
      platform::GateHold hold(s.show.gate);
      player.currentLine = static_cast<std::int16_t>(line);
      player.nextLine = static_cast<std::int16_t>(after);
    }
    s.runner.fireLine(p, line);
  };
  auto selected = [&] { return lineSelected(s.show.cueBuffer.halves[0], c.line(), mode); };

  // The desk draws itself when it is due.
  ui::runKeys(
      s.screen, [&] { desk.pass(p); },
      [&](std::uint16_t key) {
        desk.markDue();
        if (ui::listKey(desk.grid(), key)) return true;
        if (key == ui::kKeyEsc) return false;
        switch (key) {
          case ui::kKeyTab: ui::showHelp(s.screen, ui::kHelpCueTest); break;
          case ui::fKey(4): desk.switchView(); break;
          case ui::fKey(5):
            ui::listUp(c.cursor);
            while (!selected() && c.line() > 0) ui::listUp(c.cursor);
            fire();
            break;
          case ui::fKey(6):
            ui::listDown(c.cursor);
            while (!selected() && c.line() < c.cursor.rows - 1) ui::listDown(c.cursor);
            fire();
            break;
          case ui::fKey(8): {
            // The value is copied out so that the gate is free again before fire takes it.
            std::int16_t top = 0;
            {
              platform::GateHold hold(s.show.gate);
              top = player.topLine;
            }
            ui::listGoToRow(c.cursor, top);
            fire();
            break;
          }
          case ui::fKey(10): s.runner.blackoutAll(); break;
          case ui::kKeyAltF10: ui::redrawMenuBar(s.screen); break;
          default: break;
        }
        return true;
      });

  {
    platform::GateHold hold(s.show.gate);
    player.topLine = savedTop;
  }
  desk.close(true);
  c.fullRedraw = true;
  c.window.isCurrent = 0;
}

}  // namespace dimoria::cue
