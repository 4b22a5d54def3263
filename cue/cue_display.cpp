#include "cue/cue_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/draw_pieces.h"
#include "ui/format.h"
#include "data/cue_line.h"
#include "platform/text/sjis.h"

namespace dimoria::cue {

using ui::TextPiece;
using ui::TextPieces;

namespace {

// A NUL-terminated text field read no further than its width, so a damaged
// record without its NUL prints its bytes and nothing beyond.
std::string fieldText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

// Builds one display line: every piece gets the line's background.
struct LineBuilder {
  TextPieces pieces;
  int bg = -1;
  bool selected = true;

  // Colour c: c when the line is selected, else 1.
  void put(std::string text, int c, bool underscored = false) {
    pieces.push_back({std::move(text), selected ? c : 1, bg, underscored});
  }
  // Colour c always.
  void always(std::string text, int c, bool underscored = false) {
    pieces.push_back({std::move(text), c, bg, underscored});
  }
};

std::string ticksText(const char* fmt, unsigned ticks) { return ui::formatText(fmt, ticks / 50.0); }

void sceneNumber(LineBuilder& b, data::Show& show, int slot) {
  std::string text = "    ";
  bool fromCueLine = false;
  if (slot >= 0 && slot < data::kSceneSlots) {
    std::int16_t number = -1;
    char name[21] = {};
    show.store.getScene(slot, &number, name, nullptr);
    if (number != -1) {
      text = ui::formatText("%4d", number);
      fromCueLine = name[0] == 0x01;
    }
  }
  if (fromCueLine) {
    b.put(text, 4);  // dimmed with the rest of an unselected line
  } else {
    b.put(text, 15, true);
  }
  b.put(" ", 15);
}

}  // namespace

TextPieces cueLinePieces(data::Show& show, const CueViewState& view, int p, int i) {
  LineBuilder b;
  const BlockSelection& block = view.block;
  if (block.state == 1 && block.program == p) {
    const int lo = std::min(block.startLine, block.endLine);
    const int hi = std::max(block.startLine, block.endLine);
    if (i >= lo && i <= hi) b.bg = 6;
  }
  const std::string emptyBody = ui::formatText("%-54s", ".. .. .. . .....");
  if (i < 0) {
    b.always("...... " + emptyBody, 1);
    return b.pieces;
  }
  if (i >= data::kProgramLines) {
    b.always(ui::formatText("%-72s", " "), 1);
    return b.pieces;
  }
  const data::CueProgram& half0 = show.cueBuffer.halves[0];
  const data::CueLine& line = half0.lines[i];
  const std::string number = data::cueNumberText(show.cueNumbers, p, i);
  const int t = line.type;
  if (t == data::CueEmpty) {
    b.always(number + " " + emptyBody, 1);
    return b.pieces;
  }
  if (t < 0 || t > 15) {
    b.always(number + " " + ui::formatText("%-54s", platform::sjis("??:??:??:? 【不正データ】").c_str()), 12);
    return b.pieces;
  }
  b.selected = lineSelected(half0, i, view.displayMode);
  b.put(number + " ", 14);
  const std::int32_t start = line.startTime;
  const std::string time = ui::formatText("%02d:%02d:%02d", start / 36000, (start / 600) % 60,
                                  (start / 10) % 60) +
                           ui::formatText(":%01d", start % 10);
  // The time runs backwards here: shown red even on a dimmed line.
  const bool backwards = i > 0 && half0.lines[i - 1].startTime > start;
  const int timeColour = backwards ? 4 : (b.selected ? 15 : 1);
  b.always(time, timeColour);
  b.put(" ", 15);

  switch (t) {
    case data::CueBlank:
      b.always(ui::formatText("%-43s", "_____"), 1);
      break;
    case data::CueScene: {
      const auto& s = line.body.scene;
      b.always(platform::sjis("ｼｰﾝ   "), timeColour);
      b.put("XT:", 10);
      b.put(ticksText("%4.1f", s.crossTicks), 15, true);
      b.put(":", 10);
      b.put(std::string(1, s.curve), 15);
      b.put(" No.", 10);
      sceneNumber(b, show, s.slotA);
      sceneNumber(b, show, s.slotB);
      sceneNumber(b, show, s.slotC);
      b.put("       ", 15);
      break;
    }
    case data::CueChase:
    case data::CueChaseFadeOut: {
      const auto& c = line.body.chase;
      b.put(platform::sjis("ﾁｪｲｽ  "), 12);
      b.put("FT:", 10);
      b.put(ticksText("%4.1f", c.fadeTicks), 15, true);
      b.put(":", 10);
      b.put(std::string(1, c.fadeCurve), 15);
      b.put(" No.", 10);
      const std::int16_t chase = c.chase;
      b.put(chase == -1 ? std::string("   ") : ui::formatText("%3d", chase + 1), 15, true);
      if (chase == -1) {
        b.put(std::string(19, ' '), 15);
      } else {
        b.put(" ST:", 10);
        b.put(ticksText("%5.2f", c.stepTicks), 15, true);
        b.put(" XT:", 10);
        b.put(ticksText("%4.1f", c.crossTicks), 15, true);
        b.put(":", 10);
        b.put(std::string(1, c.crossCurve), 15);
      }
      break;
    }
    case data::CueComment:
      b.always(platform::sjis("ｺﾒﾝﾄ  ━━━━━【"), 14);
      b.always(ui::formatText("%-10s", fieldText(line.body.comment.text, 10).c_str()), 15);
      b.always(platform::sjis("】━━━━━ "), 14);
      break;
    case data::CueMmcStop:
    case data::CueMmcPlay:
      b.put(t == data::CueMmcStop ? "MMC  STOP   " : "MMC  PLAY   ", 11);
      b.put(" ID:", 10);
      b.put(ui::formatText("%3d%24s", line.body.mmc.deviceId, ""), 15);
      break;
    case data::CueMmcDeferredPlay:
    case data::CueMmcLocate: {
      const auto& m = line.body.mmc;
      b.put(t == data::CueMmcDeferredPlay ? "MMC  DEFPLAY" : "MMC  LOCATE ", 11);
      b.put(" ID:", 10);
      b.put(ui::formatText("%3d", m.deviceId), 15);
      b.put(" TC:", 10);
      b.put(ui::formatText("%02d:%02d:%02d:%02d%9s", m.hours, m.minutes, m.seconds, m.frames, ""), 15);
      break;
    }
    case data::CueLdStop:
    case data::CueLdPlay:
      b.put(t == data::CueLdStop ? "LD   STOP   " : "LD   PLAY   ", 11);
      b.put(" ADR:", 10);
      b.put(ui::formatText("%1u%25s", line.body.ld.port + 1u, ""), 15);
      break;
    case data::CueLdSearch: {
      const std::uint32_t frame = line.body.ld.frame;
      b.put("LD   SEARCH ", 11);
      b.put(" ADR:", 10);
      b.put(ui::formatText("%1u", line.body.ld.port + 1u), 15);
      b.put(" FRM:", 10);
      b.put(ui::formatText("%07lu%13s", static_cast<unsigned long>(frame), ""), 15);
      break;
    }
    case data::CueSerialSend: {
      const auto& s = line.body.serial;
      b.put("RS-232 SEND ", 11);
      b.put(" ADR:", 10);
      b.put(ui::formatText("%1u", s.port + 1u), 15);
      b.put(" MES:", 10);
      const std::string message = fieldText(s.message, 9);
      if (!message.empty()) {
        b.put(ui::formatText("%-9s%11s", message.c_str(), ""), 15);
      } else {
        b.put(ui::formatText("%-9s%11s", "NULL(00H)", ""), 13);
      }
      break;
    }
    case data::CueReserved12:
      break;
    case data::CueMidi: {
      const auto& m = line.body.midi;
      b.put("MIDI ", 11);
      switch (m.status) {
        case 0: b.always("_______", 1); break;
        case 0x80: b.put("NoteOff", 15); break;
        case 0x90: b.put("NoteOn ", 15); break;
        case 0xB0: b.put("CtrlChg", 15); break;
        case 0xC0: b.put("ProgChg", 15); break;
        default: break;
      }
      b.put(" Ch.:", 10);
      if (m.status != 0) b.put(ui::formatText("%02d", m.channel + 1), 15); else b.always("__", 1);
      b.put(" Data:", 10);
      if (m.status != 0) b.put(ui::formatText("%3d", m.data1), 15); else b.always("___", 1);
      if (m.status != 0 && m.status != 0xC0) {
        b.put(":", 10);
        b.put(ui::formatText("%3d", m.data2), 15);
      } else {
        b.put("    ", 15);
      }
      b.put(ui::formatText("%11s", ""), 15);
      break;
    }
    default:
      break;
  }
  return b.pieces;
}

TextPieces stateBarPieces(const data::CueProgram& half0, std::int16_t displayMode, int i,
                          std::uint16_t previousFlags, int bodyColour) {
  TextPieces pieces;
  if (i < 0 || i >= data::kProgramLines || half0.lines[i].type == data::CueEmpty) {
    pieces.push_back({"    ", -1, bodyColour, false});
    return pieces;
  }
  const data::CueLine& line = half0.lines[i];
  struct Bar {
    std::uint16_t bit;
    int colour;
    std::int16_t mode;
    bool newCue;
  } bars[] = {
      {data::SCENE_UP, 11, kDisplayScenes, line.type == data::CueScene},
      {data::CHASE_RUNNING, 12, kDisplayChases, line.type == data::CueChase},
  };
  const std::uint16_t flags = line.stateFlags;
  for (const Bar& bar : bars) {
    pieces.push_back({" ", -1, bodyColour, false});
    const int fg = (displayMode == kDisplayAll || displayMode == bar.mode) ? bar.colour : 1;
    const bool before = previousFlags & bar.bit;
    const bool now = flags & bar.bit;
    if (!before) {
      pieces.push_back({std::string(1, now ? '\x13' : '\x1D'), fg, bodyColour, false});
    } else if (!now) {
      pieces.push_back({"\x18", fg, bodyColour, false});
    } else if (bar.newCue) {
      pieces.push_back({"\x7F", fg, bodyColour, false});
    } else {
      pieces.push_back({" ", bodyColour, fg, false});  // a solid cell of the bar colour
    }
  }
  return pieces;
}

void drawCueLine(ui::TextScreen& screen, data::Show& show, const CueViewState& view, int p, int i) {
  ui::putPieces(screen, cueLinePieces(show, view, p, i));
}

void drawStateBars(ui::TextScreen& screen, const data::CueProgram& half0,
                   std::int16_t displayMode, int i, std::uint16_t previousFlags, int bodyColour) {
  ui::putPieces(screen, stateBarPieces(half0, displayMode, i, previousFlags, bodyColour));
}

}  // namespace dimoria::cue
