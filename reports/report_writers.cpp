/*
 * Turns the show's data into the fixed-width text of the reports. Each writer shows the printing
 * message, sends a title and column headings and then lists its records, asking check() as it goes
 * so that Esc can end the listing. The trailer closes a report that ran through; after a stop only
 * the patch writer still sends it. The cue writer also changes shared state: it loads its program
 * into half 0 of the cue buffer, which cueReportLine reads.
 */
#include "reports/report_writers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/cue_line.h"
#include "data/level_text.h"
#include "data/timer_table.h"

namespace dimoria::reports {
namespace {

// Declared apart so that the attribute can make the compiler check each pattern against its
// arguments.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  const int n = std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text would have had, so it is held to the 255 bytes
  // that fit.
  return std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

// A text field of a record: up to `size` bytes, ending at the first NUL.
std::string fieldText(const char* field, std::size_t size) {
  // strnlen stops at `size`, so a field filled to its last byte, with no NUL, is not read past its
  // end.
  return std::string(field, strnlen(field, size));
}

// A curve letter as printed: control bytes (a record never written) print
// as a blank so the line stays one line.
char curveByte(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }

// The finished message is shown here, so a writer that returns early on Esc leaves the stop
// message standing.
void trailer(ReportOutput& out) {
  out.separator();
  out.formFeed();
  out.showFinished();
}

// ---- cue lines ------------------------------------------------------------

// "%4d" of the scene number in a slot; "____" for -1, a free slot or a slot
// outside the pool.
std::string sceneNumberText(data::Show& show, std::int16_t slot) {
  std::int16_t number = -1;
  // A negative slot is sorted out first and never reaches the store.
  if (slot < 0 || show.store.getScene(slot, &number, nullptr, nullptr) != 1 || number == -1) {
    return "____";
  }
  return format("%4d", number);
}

// Each name is seven characters wide, which keeps the columns behind it in place.
std::string midiStatusName(std::uint8_t status) {
  switch (status) {
    case 0x00: return "_______";
    case 0x80: return "NoteOff";
    case 0x90: return "NoteOn ";
    case 0xB0: return "CtrlChg";
    case 0xC0: return "ProgChg";
    default: return "???????";
  }
}

std::string settingText(data::Show& show, const data::CueLine& line) {
  const data::CueBody& b = line.body;
  switch (line.type) {
    // Padded to 44 characters, the width a scene line also comes to: 7 + 11 + 4 + 14 + 8. The flag
    // columns follow directly, so a change to one part has to be made up in the padding.
    case data::CueBlank: return format("%-44s", "_____");
    case data::CueScene:
      // Fifty ticks make one printed unit: 125 ticks print as 2.5.
      return "scene  " +
             format("  XT:%4.1f:%c", b.scene.crossTicks / 50.0, curveByte(b.scene.curve)) + " No." +
             sceneNumberText(show, b.scene.slotA) + " " + sceneNumberText(show, b.scene.slotB) +
             " " + sceneNumberText(show, b.scene.slotC) + std::string(8, ' ');
    case data::CueChase:
    case data::CueChaseFadeOut: {
      std::string text = "chase  " + format("  FT:%4.1f:%c", b.chase.fadeTicks / 50.0,
                                            curveByte(b.chase.fadeCurve));
      // No chase is set. The 22 blanks take the place of the number, step time and cross time
      // printed below.
      if (b.chase.chase == -1) return text + format(" No.%22s", "");
      return text + format(" No.%2d ST:%5.2f: XT:%4.1f:%c", b.chase.chase + 1,
                           b.chase.stepTicks / 50.0, b.chase.crossTicks / 50.0,
                           curveByte(b.chase.crossCurve));
    }
    case data::CueComment:
      return format("comment ============[%-10s]============",
                    fieldText(b.comment.text, sizeof b.comment.text).c_str());
    case data::CueMmcStop: return format("MMC  STOP    ID:%3d%25s", b.mmc.deviceId, "");
    case data::CueMmcPlay: return format("MMC  PLAY    ID:%3d%25s", b.mmc.deviceId, "");
    case data::CueMmcDeferredPlay:
    case data::CueMmcLocate:
      // The two types share one layout; their words are padded to the same length.
      return format(line.type == data::CueMmcLocate
                        ? "MMC  LOCATE  ID:%3d TC:%02d:%02d:%02d:%02d%10s"
                        : "MMC  DEFPLAY ID:%3d TC:%02d:%02d:%02d:%02d%10s",
                    b.mmc.deviceId, b.mmc.hours, b.mmc.minutes, b.mmc.seconds, b.mmc.frames, "");
    // Ports are stored from 0 and printed from 1.
    case data::CueLdStop: return "LD   STOP   " + format(" ADR:%1u%26s", b.ld.port + 1u, "");
    case data::CueLdPlay: return "LD   PLAY   " + format(" ADR:%1u%26s", b.ld.port + 1u, "");
    case data::CueLdSearch: {
      std::uint32_t frame = 0;
      // memcpy reads the value without relying on its alignment in the record.
      std::memcpy(&frame, &b.ld.frame, sizeof frame);
      return "LD   SEARCH " + format(" ADR:%1u", b.ld.port + 1u) +
             format(" FRM:%07lu%14s", static_cast<unsigned long>(frame), "");
    }
    case data::CueSerialSend:
      return "RS-232 SEND " + format(" ADR:%1u", b.serial.port + 1u) +
             format(" MES:%-9s%12s", fieldText(b.serial.message, sizeof b.serial.message).c_str(),
                    "");
    case data::CueMidi: {
      const std::uint8_t status = b.midi.status;
      std::string text = "MIDI  " + midiStatusName(status) + " Ch.:";
      // Status 0 stands for no message, so the channel and the first data value become underscores
      // and the second becomes blanks.
      text += status == 0 ? std::string("__") : format("%02d", b.midi.channel + 1);
      text += " Data:";
      text += status == 0 ? std::string("___") : format("%3d", b.midi.data1);
      // A MIDI program change carries a single data byte, so 0xC0 leaves the second value blank as
      // well.
      text += (status == 0 || status == 0xC0) ? std::string(4, ' ') : format(":%3d", b.midi.data2);
      return text + std::string(10, ' ');
    }
    default: return {};
  }
}

// A star marks a set bit, a bar a clear one. Bits 0 to 2 form the first group, bits 4 and 5 the
// second, and bit 3 is not shown: 0x13 gives "  **|  *|".
std::string flagColumns(std::uint16_t flags) {
  std::string text;
  text += (flags & 0x01) ? "  *" : "  |";
  text += (flags & 0x02) ? "*" : "|";
  text += (flags & 0x04) ? "*" : "|";
  text += (flags & 0x10) ? "  *" : "  |";
  text += (flags & 0x20) ? "*" : "|";
  return text;
}

}  // namespace

// Reads from half 0 of the cue buffer, so program p must already be loaded there; p itself only
// selects the cue numbers. A line outside the program table gives an empty text.
std::string cueReportLine(data::Show& show, int p, int b) {
  if (b < 0 || b >= data::kProgramLines) return {};
  const data::CueLine& line = show.cueBuffer.halves[0].lines[b];
  std::string text = data::cueNumberText(show.cueNumbers, p, b);
  const std::int32_t t = line.startTime;
  // Start times count tenths of a second, 600 to the minute and 36000 to the hour: 37234 prints as
  // 01:02:03:4.
  text += format(" %02d:%02d:%02d:%01d ", t / 36000, t / 600 % 60, t / 10 % 60, t % 10);
  text += settingText(show, line);
  text += flagColumns(line.stateFlags);
  text += "\r\n";
  return text;
}

void writeSceneReport(ReportOutput& out, data::Show& show, int top, int count, bool dump,
                      bool output) {
  // Scene numbers are gathered and sorted first, because slots need not follow number order.
  // `count` then limits the sorted list: of 5, 12 and 30, top 6 and count 1 leave 12.
  std::vector<int> numbers;
  numbers.reserve(data::kSceneSlots);
  for (int slot = 0; slot < data::kSceneSlots; ++slot) {
    // Reset for every slot, so a slot for which no number comes back counts as free.
    std::int16_t number = -1;
    show.store.getScene(slot, &number, nullptr, nullptr);
    if (number != -1 && number >= top) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());

  out.showPrinting(output);
  out.line(dump ? "Scene Data Dump\r\n" : "Scene Name List\r\n");
  out.separator();
  out.line("  No.  name\r\n");
  out.separator();
  // A count of zero or less lists no scene but still gives the headings and the trailer.
  const std::size_t limit = count > 0 ? static_cast<std::size_t>(count) : 0;
  for (std::size_t i = 0; i < limit && i < numbers.size(); ++i) {
    if (out.check() == kReportStopped) return;
    data::Scene scene{};
    show.store.getSceneRecord(show.store.findSceneByNumber(numbers[i]), &scene);
    out.line(format("%4d : %s\r\n", numbers[i], fieldText(scene.name, sizeof scene.name).c_str()));
    // The name list is done with one line per scene; the count and the levels belong to the dump.
    if (!dump) continue;
    out.showCount(static_cast<int>(i + 1), 4);
    std::string text = "    ";
    for (int c = 0; c < data::kControlChannels; ++c) {
      text += data::levelText(scene.levels[c]);
      // Twenty levels make a row. A full row is sent at once and the next one starts with its
      // indent; within a row a wider gap follows the tenth level.
      if ((c + 1) % 20 == 0) {
        text += "\r\n";
        out.line(text);
        text = "    ";
      } else {
        text += (c + 1) % 10 == 0 ? "  " : " ";
      }
    }
    // Sends what is left of the last row, perhaps only the indent, and a blank line after it.
    out.line(text + "\r\n\n");
  }
  trailer(out);
}

void writeChaseReport(ReportOutput& out, data::Show& show, int first, int last, bool output) {
  // Both ends are held to the table, and a range that then runs backwards lists nothing.
  first = std::max(first, 0);
  last = std::min(last, data::kChases - 1);
  out.showPrinting(output);
  out.line("Chase Data List\r\n");
  out.separator();
  out.line("No. size name\r\n");
  out.separator();
  for (int a = first; a <= last; ++a) {
    if (out.check() == kReportStopped) return;
    const data::Chase& chase = show.chases[a];
    if (chase.stepCount == 0) continue;
    out.line(format("%3d : %2d  %s\r\n", a + 1, chase.stepCount,
                    fieldText(chase.name, sizeof chase.name).c_str()));
    std::string text;
    // The heading line prints the stored count as it is, but no more steps are read than the
    // record holds.
    const int steps = std::min<int>(chase.stepCount, data::kChaseSteps);
    for (int k = 0; k < steps; ++k) {
      // Ten steps to a row: k = 10 ends the first row and indents the second under it.
      if (k % 10 == 0) {
        if (k >= 10) text += "\r\n";
        text += std::string(9, ' ');
      }
      std::int16_t number = -1;
      const std::int16_t slot = chase.steps[k];
      // A step without a scene takes five characters, the same as a number.
      if (slot < 0 || show.store.getScene(slot, &number, nullptr, nullptr) != 1) {
        text += " ????";
      } else {
        text += format("%5d", number);
      }
    }
    out.line(text + "\r\n\n");
  }
  trailer(out);
}

void writeCueReport(ReportOutput& out, data::Show& show, int p, int first, int last, bool output) {
  // Replaces what was in half 0 of the shared cue buffer. It has to come first, as the flags, the
  // length and every printed line are taken from there.
  show.store.loadProgram(p, 0);
  data::CueProgram& half0 = show.cueBuffer.halves[0];
  data::recomputeStateFlags(half0);
  const int length = data::programLength(half0);
  out.showPrinting(output);
  out.line("Cue Program List\r\n");
  // The number in brackets is the program's last cue, which tells a part from the whole: with four
  // lines it is that of index 3.
  out.line(format("  Program No.:%2d    Cue:", p + 1) +
           data::cueNumberText(show.cueNumbers, p, first) + "--" +
           data::cueNumberText(show.cueNumbers, p, last) + " / (" +
           data::cueNumberText(show.cueNumbers, p, length - 1) + ")\r\n");
  out.separator();
  out.line("  No.  start time type  setting" + std::string(32, ' ') + "sABC cAB\r\n");
  out.separator();
  first = std::max(first, 0);
  // `first` has no upper limit here, so the next test checks it before using it as an index.
  last = std::min(last, data::kProgramLines - 1);
  // A program that ends at the first line asked for has no lines to list,
  // whatever the range says.
  if (first >= data::kProgramLines || half0.lines[first].type == data::CueEmpty) return;
  for (int b = first; b <= last; ++b) {
    if (out.check() == kReportStopped) return;
    // An empty line marks the end of the program, and the listing returns here without a trailer,
    // as above.
    if (half0.lines[b].type == data::CueEmpty) return;
    // Shows the position in the program, not the number of lines printed: a range from index 1
    // starts at 2.
    out.showCount(b + 1, 4);
    out.line(cueReportLine(show, p, b));
  }
  trailer(out);
}

void writeTimerReport(ReportOutput& out, data::Show& show, bool output) {
  out.showPrinting(output);
  out.line("Timer Program List\r\n");
  out.separator();
  out.line(format("%62s\r\n", "| Cue program                   "));
  out.line(" SU MO TU WE TH FR SA  time   |No.  exe mode     top    end\r\n");
  out.separator();
  for (int i = 0; i < data::kTimerLines; ++i) {
    if (out.check() == kReportStopped) return;
    out.showCount(i + 1, 3);
    const data::TimerEntry& e = show.timers[i];
    // Days of -1 mark the end of the used lines. A break, not a return, so that the trailer still
    // goes out.
    if (e.days == -1) break;
    std::string text;
    // Bit 0 is Sunday, the first column: 0x7F prints ON seven times.
    for (int d = 0; d < 7; ++d) text += (e.days & (1 << d)) ? "ON " : "-- ";
    if (e.startTime == data::kNoTime) {
      text += "XX:XX:XX ";
    } else {
      const std::int32_t t = e.startTime;
      // Tenths of a second as in the cue lines, but the tenths are dropped: 37234 prints as
      // 01:02:03.
      text += format("%02d:%02d:%02d ", t / 36000, t / 600 % 60, t / 10 % 60);
    }
    if (e.program != -1) {
      text += format(" %1d ", e.program + 1);
      text += "IckClk ";
      text += e.mode == data::RunRepeat ? "repeat " : "single ";
      // The entry holds line indexes, printed here as the cue numbers of its own program.
      text += data::cueNumberText(show.cueNumbers, e.program, e.topLine);
      text += " ";
      text += data::cueNumberText(show.cueNumbers, e.program, e.endLine);
    } else {
      text += " _ ______ ______ ______ ______ ";
    }
    out.line(text + "\r\n");
  }
  // Also when all 128 lines are in use: the listing ends with the table.
  trailer(out);
}

void writePatchReport(ReportOutput& out, data::Show& show) {
  out.showPrinting(false);
  out.line("Patch List\r\n");
  out.separator();
  // A column's number is added to the label of the row: under 3 in row 20 stands channel 23.
  std::string heading = "      +1";
  for (int k = 2; k <= 10; ++k) {
    heading += format("%4d", k);
    if (k == 5) heading += " ";
  }
  out.line(heading + "\r\n");
  out.separator();
  std::string text = "  0: ";
  for (int i = 0; i < data::kDmxChannels; ++i) {
    if (out.check() == kReportStopped) break;
    const std::int16_t entry = show.patch.patch[i];
    if (entry >= 0 && entry < data::kControlChannels) {
      // Channels are stored from 0 and printed from 1. Other values become FUL or dashes, also
      // three characters wide.
      text += format("%3d", entry + 1);
    } else {
      text += entry == data::kPatchFull ? "FUL" : "---";
    }
    if ((i + 1) % 10 == 0) {
      text += "\r\n";
      out.line(text);
      // Prepares the label of the next row: after i = 9 it reads 10. The row still open when the
      // loop ends is sent below.
      text = format("%3d: ", i + 1);
    } else {
      // The wider gap after the fifth entry matches the extra blank in the heading.
      text += (i + 1) % 5 == 0 ? "  " : " ";
    }
  }
  // The trailer follows also when the operator stopped the report.
  out.line(text);
  // The row sent just before has no line end of its own.
  out.line("\r\n");
  trailer(out);
}

}  // namespace dimoria::reports
