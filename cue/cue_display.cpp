/*
 * Turns a cue line of half 0 into coloured text pieces, and the running state of scenes and chases
 * into four bar cells beside it. A line starts with its cue number and start time; a switch on the
 * cue type then adds the body. The piece builders do no drawing, so a caller can inspect their
 * result, and the two draw functions hand it to the screen. Scene bodies also read the store,
 * since a line holds slots and not scene numbers. The bars rely on state flags that must be up to
 * date before the call.
 */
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
  // strnlen stops at the NUL or at width, whichever comes first: a 10-byte field filled to the end
  // gives 10 characters.
  return std::string(field, strnlen(field, width));
}

// Builds one display line: every piece gets the line's background.
struct LineBuilder {
  TextPieces pieces;
  // Stays -1 unless the line lies in the marked block. It must be set before the first piece is
  // added, because put and always copy it into the piece.
  int bg = -1;
  bool selected = true;

  // Colour c when the line is selected, else blue.
  void put(std::string text, int c, bool underscored = false) {
    // Dimming happens here, when the piece is built, so selected has to be decided before the
    // first put of a line.
    pieces.push_back({std::move(text), selected ? c : ui::kBlue, bg, underscored});
  }
  // Colour c always.
  void always(std::string text, int c, bool underscored = false) {
    pieces.push_back({std::move(text), c, bg, underscored});
  }
};

// Times are kept in fiftieths of a second: 125 ticks with "%4.1f" print as " 2.5".
std::string ticksText(const char* fmt, unsigned ticks) { return ui::formatText(fmt, ticks / 50.0); }

// Adds five columns whatever the slot holds: four for the number and one blank. A slot outside the
// table, such as -1, and a free slot both leave the four columns blank, so the scenes after it
// stay aligned.
void sceneNumber(LineBuilder& b, data::Show& show, int slot) {
  std::string text = "    ";
  bool fromCueLine = false;
  if (slot >= 0 && slot < data::kSceneSlots) {
    // Starting at -1 makes a slot that supplies no number count as free.
    std::int16_t number = -1;
    char name[21] = {};
    show.store.getScene(slot, &number, name, nullptr);
    if (number != -1) {
      text = ui::formatText("%4d", number);
      // A first name byte of 0x01 marks the scene; its number is then drawn red and without
      // underscores.
      fromCueLine = name[0] == 0x01;
    }
  }
  if (fromCueLine) {
    b.put(text, ui::kRed);  // dimmed with the rest of an unselected line
  } else {
    b.put(text, ui::kWhite, true);
  }
  b.put(" ", ui::kWhite);
}

}  // namespace

// The special forms return early, in an order that matters: i is checked against both ends before
// it indexes the half, and the type is checked before the selection test and the switch use it.
// Later code can thus count on a line inside the program with a type from 1 to 15.
TextPieces cueLinePieces(data::Show& show, const CueViewState& view, int p, int i) {
  LineBuilder b;
  const BlockSelection& block = view.block;
  if (block.state == 1 && block.program == p) {
    const int lo = std::min(block.startLine, block.endLine);
    const int hi = std::max(block.startLine, block.endLine);
    if (i >= lo && i <= hi) b.bg = 6;
  }
  // Padded to 54 columns; with six for the number and one blank, the empty form is 61 wide, the
  // same as a line with a 43-column body.
  const std::string emptyBody = ui::formatText("%-54s", ".. .. .. . .....");
  if (i < 0) {
    b.always("...... " + emptyBody, ui::kBlue);
    return b.pieces;
  }
  if (i >= data::kProgramLines) {
    b.always(ui::formatText("%-72s", " "), ui::kBlue);
    return b.pieces;
  }
  const data::CueProgram& half0 = show.cueBuffer.halves[0];
  const data::CueLine& line = half0.lines[i];
  const std::string number = data::cueNumberText(show.cueNumbers, p, i);
  const int t = line.type;
  if (t == data::CueEmpty) {
    b.always(number + " " + emptyBody, ui::kBlue);
    return b.pieces;
  }
  if (t < 0 || t > 15) {
    // The width in the format counts bytes. A double-width Shift-JIS character takes two bytes and
    // two columns, so padding the converted text still gives 54 columns.
    b.always(
        number + " " + ui::formatText("%-54s", platform::sjis("??:??:??:? 【不正データ】").c_str()),
        ui::kLightRed);
    return b.pieces;
  }
  b.selected = lineSelected(half0, i, view.displayMode);
  b.put(number + " ", ui::kYellow);
  const std::int32_t start = line.startTime;
  const std::string time =
      ui::formatText("%02d:%02d:%02d", start / 36000, (start / 600) % 60, (start / 10) % 60) +
      ui::formatText(":%01d", start % 10);
  // The time runs backwards here: shown red even on a dimmed line.
  const bool backwards = i > 0 && half0.lines[i - 1].startTime > start;
  const int timeColour = backwards ? 4 : (b.selected ? 15 : 1);
  // The colour already accounts for dimming, so always is used; put would turn a red time blue on
  // an unselected line.
  b.always(time, timeColour);
  b.put(" ", ui::kWhite);

  switch (t) {
    case data::CueBlank: b.always(ui::formatText("%-43s", "_____"), ui::kBlue); break;
    case data::CueScene: {
      const auto& s = line.body.scene;
      // The scene label shares the colour of the time, so it turns red with it when the time runs
      // backwards.
      b.always(platform::sjis("ｼｰﾝ   "), timeColour);
      b.put("XT:", ui::kLightGreen);
      b.put(ticksText("%4.1f", s.crossTicks), ui::kWhite, true);
      b.put(":", ui::kLightGreen);
      b.put(std::string(1, s.curve), ui::kWhite);
      b.put(" No.", ui::kLightGreen);
      sceneNumber(b, show, s.slotA);
      sceneNumber(b, show, s.slotB);
      sceneNumber(b, show, s.slotC);
      b.put("       ", ui::kWhite);
      break;
    }
    case data::CueChase:
    case data::CueChaseFadeOut: {
      const auto& c = line.body.chase;
      b.put(platform::sjis("ﾁｪｲｽ  "), ui::kLightRed);
      b.put("FT:", ui::kLightGreen);
      b.put(ticksText("%4.1f", c.fadeTicks), ui::kWhite, true);
      b.put(":", ui::kLightGreen);
      b.put(std::string(1, c.fadeCurve), ui::kWhite);
      b.put(" No.", ui::kLightGreen);
      const std::int16_t chase = c.chase;
      // Chases are numbered from 0 in the line and from 1 on the screen: 4 prints as "  5". -1
      // means no chase.
      b.put(chase == -1 ? std::string("   ") : ui::formatText("%3d", chase + 1), ui::kWhite, true);
      if (chase == -1) {
        // Nineteen blanks stand in for the step and cross times (4 + 5 + 4 + 4 + 1 + 1 columns),
        // so the body is 41 wide with or without a chase.
        b.put(std::string(19, ' '), ui::kWhite);
      } else {
        b.put(" ST:", ui::kLightGreen);
        b.put(ticksText("%5.2f", c.stepTicks), ui::kWhite, true);
        b.put(" XT:", ui::kLightGreen);
        b.put(ticksText("%4.1f", c.crossTicks), ui::kWhite, true);
        b.put(":", ui::kLightGreen);
        b.put(std::string(1, c.crossCurve), ui::kWhite);
      }
      break;
    }
    case data::CueComment:
      b.always(platform::sjis("ｺﾒﾝﾄ  ━━━━━【"), ui::kYellow);
      b.always(ui::formatText("%-10s", fieldText(line.body.comment.text, 10).c_str()), ui::kWhite);
      b.always(platform::sjis("】━━━━━ "), ui::kYellow);
      break;
    case data::CueMmcStop:
    case data::CueMmcPlay:
      b.put(t == data::CueMmcStop ? "MMC  STOP   " : "MMC  PLAY   ", ui::kLightCyan);
      b.put(" ID:", ui::kLightGreen);
      // The empty string with a width of 24 is padding: it brings the body to 43 columns and wipes
      // what a longer line left on that row. The other device bodies end in the same way.
      b.put(ui::formatText("%3d%24s", line.body.mmc.deviceId, ""), ui::kWhite);
      break;
    case data::CueMmcDeferredPlay:
    case data::CueMmcLocate: {
      const auto& m = line.body.mmc;
      b.put(t == data::CueMmcDeferredPlay ? "MMC  DEFPLAY" : "MMC  LOCATE ", ui::kLightCyan);
      b.put(" ID:", ui::kLightGreen);
      b.put(ui::formatText("%3d", m.deviceId), ui::kWhite);
      b.put(" TC:", ui::kLightGreen);
      b.put(ui::formatText("%02d:%02d:%02d:%02d%9s", m.hours, m.minutes, m.seconds, m.frames, ""),
            ui::kWhite);
      break;
    }
    case data::CueLdStop:
    case data::CueLdPlay:
      b.put(t == data::CueLdStop ? "LD   STOP   " : "LD   PLAY   ", ui::kLightCyan);
      b.put(" ADR:", ui::kLightGreen);
      b.put(ui::formatText("%1u%25s", line.body.ld.port + 1u, ""), ui::kWhite);
      break;
    case data::CueLdSearch: {
      const std::uint32_t frame = line.body.ld.frame;
      b.put("LD   SEARCH ", ui::kLightCyan);
      b.put(" ADR:", ui::kLightGreen);
      b.put(ui::formatText("%1u", line.body.ld.port + 1u), ui::kWhite);
      b.put(" FRM:", ui::kLightGreen);
      // The cast matches %lu, as std::uint32_t need not be unsigned long on the platform.
      b.put(ui::formatText("%07lu%13s", static_cast<unsigned long>(frame), ""), ui::kWhite);
      break;
    }
    case data::CueSerialSend: {
      const auto& s = line.body.serial;
      b.put("RS-232 SEND ", ui::kLightCyan);
      b.put(" ADR:", ui::kLightGreen);
      b.put(ui::formatText("%1u", s.port + 1u), ui::kWhite);
      b.put(" MES:", ui::kLightGreen);
      const std::string message = fieldText(s.message, 9);
      if (!message.empty()) {
        b.put(ui::formatText("%-9s%11s", message.c_str(), ""), ui::kWhite);
      } else {
        b.put(ui::formatText("%-9s%11s", "NULL(00H)", ""), ui::kLightMagenta);
      }
      break;
    }
    // Adds no body: the line ends after the time, at 18 columns.
    case data::CueReserved12: break;
    case data::CueMidi: {
      const auto& m = line.body.midi;
      b.put("MIDI ", ui::kLightCyan);
      switch (m.status) {
        // Status 0 is a message not yet chosen. Its name, channel and data show as blue
        // underscores, each as wide as the value it replaces.
        case 0: b.always("_______", ui::kBlue); break;
        case 0x80: b.put("NoteOff", ui::kWhite); break;
        case 0x90: b.put("NoteOn ", ui::kWhite); break;
        case 0xB0: b.put("CtrlChg", ui::kWhite); break;
        case 0xC0: b.put("ProgChg", ui::kWhite); break;
        default: break;
      }
      b.put(" Ch.:", ui::kLightGreen);
      if (m.status != 0) b.put(ui::formatText("%02d", m.channel + 1), ui::kWhite);
      else b.always("__", ui::kBlue);
      b.put(" Data:", ui::kLightGreen);
      if (m.status != 0) b.put(ui::formatText("%3d", m.data1), ui::kWhite);
      else b.always("___", ui::kBlue);
      // A MIDI program change has one data byte. Four blanks take the place of ":" and the second
      // value, so a stored data2 is not shown for it.
      if (m.status != 0 && m.status != 0xC0) {
        b.put(":", ui::kLightGreen);
        b.put(ui::formatText("%3d", m.data2), ui::kWhite);
      } else {
        b.put("    ", ui::kWhite);
      }
      b.put(ui::formatText("%11s", ""), ui::kWhite);
      break;
    }
    default: break;
  }
  return b.pieces;
}

// Compares the flags before the line with those on it, once for scenes and once for chases. Each
// bar takes a separator and one cell, and a line outside the program or an empty one gives four
// plain blanks, so the result is four columns wide in all cases.
TextPieces stateBarPieces(const data::CueProgram& half0, std::int16_t displayMode, int i,
                          std::uint16_t previousFlags, int bodyColour) {
  TextPieces pieces;
  if (i < 0 || i >= data::kProgramLines || half0.lines[i].type == data::CueEmpty) {
    pieces.push_back({"    ", -1, bodyColour, false});
    return pieces;
  }
  const data::CueLine& line = half0.lines[i];
  // newCue tells a cue that starts again on this line from one that merely keeps running. A chase
  // fade-out does not count as a new chase.
  struct Bar {
    std::uint16_t bit;
    int colour;
    std::int16_t mode;
    bool newCue;
  } bars[] = {
      {data::SCENE_UP, ui::kLightCyan, kDisplayScenes, line.type == data::CueScene},
      {data::CHASE_RUNNING, ui::kLightRed, kDisplayChases, line.type == data::CueChase},
  };
  const std::uint16_t flags = line.stateFlags;
  for (const Bar& bar : bars) {
    pieces.push_back({" ", -1, bodyColour, false});
    // A bar keeps its own colour when all lines are shown or when the mode is its own; otherwise
    // it turns blue.
    const int fg =
        (displayMode == kDisplayAll || displayMode == bar.mode) ? bar.colour : int{ui::kBlue};
    const bool before = previousFlags & bar.bit;
    const bool now = flags & bar.bit;
    // With the flag off before, the cell is 0x13 if it goes on here and 0x1D if it stays off. With
    // it on before, 0x18 marks the line where it ends and 0x7F a new cue of the same kind.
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

void drawStateBars(ui::TextScreen& screen, const data::CueProgram& half0, std::int16_t displayMode,
                   int i, std::uint16_t previousFlags, int bodyColour) {
  ui::putPieces(screen, stateBarPieces(half0, displayMode, i, previousFlags, bodyColour));
}

}  // namespace dimoria::cue
