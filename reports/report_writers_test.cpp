/*
 * Runs the report writers against a simulated screen, show and printer and compares the bytes they
 * produce with literal text, so one blank, line end or form feed too many fails a test. Apart from
 * the test of single cue lines, a test fills the show of a fresh Reports fixture, takes a
 * ReportOutput from it, hands both to a writer and then looks at bytes(), stopped() or the screen.
 * An output without a printer gives the undisturbed text. With the simulated printer time passes
 * on writing, so keys scripted for a given moment arrive in the middle of a report.
 */
#include "reports/report_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/screen_harness.h"
#include "platform/devices/printer.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace dimoria::reports {
namespace {

const std::string kSeparator = std::string(76, '_') + "\r\n";
// Adds one "\r\n" to the line counts below, from the separator; the form feed adds none. Its
// presence is how the tests tell a finished report from a stopped one.
const std::string kTrailer = kSeparator + "\f";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The size comparison comes first because the unsigned subtraction would wrap for a text shorter
// than the tail.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The search resumes one character after each hit, so overlapping matches count too. A "\r\n\n"
// counts as one "\r\n".
int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// Owns the screen, show and printer that the outputs refer to, so it has to outlive every
// ReportOutput taken from it.
struct Reports {
  control::ScreenHarness h;
  ui::Window window =
      ui::createWindow("test", ui::kFrameBlock | ui::kRuleUnderFirstRow | ui::kRuleAboveLastRow, 11,
                       3, 66, 12, ui::kCyan, ui::kDarkGrey);
  platform::SimPrinter printer;

  // The printer callback captures `this`, so a Reports object must stay where it was constructed;
  // a copy's printer would still advance the clock of the first.
  Reports() {
    ui::drawWindow(h.screen, window);
    // The printer takes 5 ms a line, so keys scripted in time come between
    // lines.
    printer.onWrite = [this] { h.terminal.sleepMs(5); };
  }
  // With switch X: no printer, the check never stops.
  ReportOutput fileOnly() { return ReportOutput(h.screen, window, nullptr); }
  // Hands out the printer's address: what is written can be read back from printer.received, and
  // the status check takes keys from the harness.
  ReportOutput printing() { return ReportOutput(h.screen, window, &printer); }
  data::Show& show() { return *h.show; }
};

// ---- scenes ---------------------------------------------------------------

TEST(SceneReportTest, DumpShowsLevelTextsAndBreaksAfterEveryTenthAndTwentiethLevel) {
  Reports r;
  // The arguments are slot, scene number, {channel, level} pairs and name. Levels print as whole
  // percents: 128 * 100 / 255 gives 50, and 255 prints as FF. Channel 0 is set to 0 and prints
  // ".." like the channels not given.
  r.h.scene(4, 1, {{0, 0}, {1, 255}, {2, 128}, {19, 255}, {299, 128}}, "front");
  auto out = r.fileOnly();
  writeSceneReport(out, r.show(), 0, 2000, true, true);

  const std::string dark =
      "    " + std::string(".. .. .. .. .. .. .. .. .. ..  ") + ".. .. .. .. .. .. .. .. .. ..\r\n";
  std::string expected = "Scene Data Dump\r\n" + kSeparator + "  No.  name\r\n" + kSeparator +
                         "   1 : front\r\n" +
                         "    .. FF 50 .. .. .. .. .. .. ..  .. .. .. .. .. .. .. .. .. FF\r\n";
  // 300 levels at 20 a line make 15 lines. The first and last hold lit channels and are spelled
  // out, which leaves 13 dark ones. Channel 299 is the last place of the last line.
  for (int line = 1; line < 14; ++line) expected += dark;
  expected += "    .. .. .. .. .. .. .. .. .. ..  .. .. .. .. .. .. .. .. .. 50\r\n";
  // The four-blank indent follows the twentieth level of the last line as well, so a line of
  // blanks stands before the bare "\n".
  expected += "    \r\n\n" + kTrailer;
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_TRUE(r.h.shows("終了しました"));
}

TEST(SceneReportTest, NamesFromTopInNumberOrderUpToTheCount) {
  // Slots are filled out of number order (30, 5, 12, 9999), so output in slot order would fail.
  Reports r;
  r.h.scene(0, 30, {}, "thirty");
  r.h.scene(1, 5, {}, "five");
  r.h.scene(2, 12, {}, "twelve");
  r.h.scene(7, 9999, {}, "last");
  const std::string head = "Scene Name List\r\n" + kSeparator + "  No.  name\r\n" + kSeparator;
  // `top` need not be a used number: 6 starts at scene 12. The count limits the scenes printed,
  // not the numbers passed over, so top 6 with count 1 still gives scene 12.
  struct Case {
    int top, count;
    std::string lines;
  } cases[] = {
      {0, 2000, "   5 : five\r\n  12 : twelve\r\n  30 : thirty\r\n9999 : last\r\n"},
      {6, 2000, "  12 : twelve\r\n  30 : thirty\r\n9999 : last\r\n"},
      {6, 1, "  12 : twelve\r\n"},
      {9999, 5, "9999 : last\r\n"},
  };
  for (const Case& c : cases) {
    auto out = r.fileOnly();
    writeSceneReport(out, r.show(), c.top, c.count, false, true);
    EXPECT_EQ(out.bytes(), head + c.lines + kTrailer) << "top " << c.top << " count " << c.count;
  }
}

// ---- chases ---------------------------------------------------------------

TEST(ChaseReportTest, StepsTenToALineAndAnUnreadableSlotAsQuestionMarks) {
  Reports r;
  r.h.scene(0, 7, {});
  r.h.scene(1, 123, {});
  // Index 2 prints as chase 3. Steps hold scene slots, not numbers: slot 0 prints as 7 and slot 1
  // as 123.
  data::Chase& c = r.show().chases[2];
  std::memcpy(c.name, "sweep", 6);
  c.stepCount = 12;
  for (int k = 0; k < 12; ++k) c.steps[k] = static_cast<std::int16_t>(k % 2);
  c.steps[3] = 2500;  // outside the pool
  c.steps[11] = -1;
  data::Chase& d = r.show().chases[4];
  std::memcpy(d.name, "one", 4);
  d.stepCount = 1;
  d.steps[0] = 1;

  auto out = r.fileOnly();
  writeChaseReport(out, r.show(), 0, 199, true);
  const std::string expected =
      "Chase Data List\r\n" + kSeparator + "No. size name\r\n" + kSeparator +
      "  3 : 12  sweep\r\n" + blanks(9) + "    7  123    7 ????    7  123    7  123    7  123\r\n" +
      blanks(9) + "    7 ????\r\n\n" + "  5 :  1  one\r\n" + blanks(9) + "  123\r\n\n" + kTrailer;
  EXPECT_EQ(out.bytes(), expected);

  // A range that leaves chase 5 out still ends with the trailer.
  auto part = r.fileOnly();
  // Range 3 to 3 is 0-based and means chase 4, which has no steps.
  writeChaseReport(part, r.show(), 3, 3, true);
  EXPECT_EQ(part.bytes(),
            "Chase Data List\r\n" + kSeparator + "No. size name\r\n" + kSeparator + kTrailer);
}

// ---- cue programs -----------------------------------------------------------

data::CueLine cueLine(std::int16_t type) {
  data::CueLine line{};
  line.type = type;
  // Tenths of a second: 36000 + 1200 + 34 is 1 h, 2 min and 3.4 s. The report prints a colon
  // before the tenth as well.
  line.startTime = 37234;  // 01:02:03.4
  return line;
}

// Checks cueReportLine directly on half 0, without headings or storage. Port, chase and MIDI
// channel indices print one higher than stored, while MMC device IDs print as they are.
TEST(CueReportTest, OneLineOfEachType) {
  Reports r;
  r.h.scene(3, 12, {});
  struct Case {
    const char* what;
    data::CueLine line;
    std::string setting;
  };
  auto scene = cueLine(data::CueScene);
  // Times in the cue bodies count fiftieths of a second: 75 prints as 1.5. Slot 3 prints as scene
  // 12; the absent scene -1 and the unfilled slot 5 both print "____".
  scene.body.scene = {75, 'N', 3, -1, 5, {0, 0}};
  auto chase = cueLine(data::CueChase);
  // The same unit gives FT 100 / 50 = 2.0 and XT 50 / 50 = 1.0, while ST 25 / 50 is shown with two
  // decimals as 0.50.
  chase.body.chase = {100, 'A', 4, 25, 50, 'C', {0}};
  auto fadeOut = cueLine(data::CueChaseFadeOut);
  fadeOut.body.chase = {100, 'A', -1, 0, 0, 'N', {0}};
  auto comment = cueLine(data::CueComment);
  std::memcpy(comment.body.comment.text, "hello", 6);
  auto mmcStop = cueLine(data::CueMmcStop);
  mmcStop.body.mmc = {0, 0, 0, 0, 127, {}};
  auto defPlay = cueLine(data::CueMmcDeferredPlay);
  defPlay.body.mmc = {1, 2, 3, 4, 1, {}};
  auto locate = cueLine(data::CueMmcLocate);
  locate.body.mmc = {1, 2, 3, 4, 1, {}};
  auto play = cueLine(data::CueMmcPlay);
  play.body.mmc = {0, 0, 0, 0, 5, {}};
  auto ldStop = cueLine(data::CueLdStop);
  ldStop.body.ld.port = 0;
  auto ldPlay = cueLine(data::CueLdPlay);
  ldPlay.body.ld.port = 1;
  auto search = cueLine(data::CueLdSearch);
  search.body.ld.port = 0;
  search.body.ld.frame = 1234;
  auto send = cueLine(data::CueSerialSend);
  send.body.serial.port = 2;
  std::memcpy(send.body.serial.message, "PLAY", 5);
  auto noteOn = cueLine(data::CueMidi);
  noteOn.body.midi = {0x90, 0, 60, 100, {}};
  auto program = cueLine(data::CueMidi);
  // Program change has one data byte, so the second value, 99, must not appear. The note-on above
  // shows both of its bytes.
  program.body.midi = {0xC0, 15, 7, 99, {}};
  auto noMidi = cueLine(data::CueMidi);
  noMidi.body.midi = {0, 3, 1, 2, {}};

  // Settings are padded to 44 columns, for example "_____" plus 39 blanks, so that the flags line
  // up under the heading. The reserved type is the exception: it gives an empty setting without
  // padding.
  const Case cases[] = {
      {"blank", cueLine(data::CueBlank), "_____" + blanks(39)},
      {"scene", scene, "scene    XT: 1.5:N No.  12 ____ ____" + blanks(8)},
      {"chase", chase, "chase    FT: 2.0:A No. 5 ST: 0.50: XT: 1.0:C"},
      {"chase fade-out", fadeOut, "chase    FT: 2.0:A No." + blanks(22)},
      {"comment", comment, "comment ============[hello     ]============"},
      {"mmc stop", mmcStop, "MMC  STOP    ID:127" + blanks(25)},
      {"mmc deferred play", defPlay, "MMC  DEFPLAY ID:  1 TC:01:02:03:04" + blanks(10)},
      {"mmc locate", locate, "MMC  LOCATE  ID:  1 TC:01:02:03:04" + blanks(10)},
      {"mmc play", play, "MMC  PLAY    ID:  5" + blanks(25)},
      {"ld stop", ldStop, "LD   STOP    ADR:1" + blanks(26)},
      {"ld play", ldPlay, "LD   PLAY    ADR:2" + blanks(26)},
      {"ld search", search, "LD   SEARCH  ADR:1 FRM:0001234" + blanks(14)},
      {"rs-232", send, "RS-232 SEND  ADR:3 MES:PLAY     " + blanks(12)},
      {"midi note on", noteOn, "MIDI  NoteOn  Ch.:01 Data: 60:100" + blanks(10)},
      {"midi program change", program, "MIDI  ProgChg Ch.:16 Data:  7" + blanks(14)},
      {"midi no status", noMidi, "MIDI  _______ Ch.:__ Data:___" + blanks(14)},
      {"reserved type", cueLine(data::CueReserved12), ""},
  };
  data::CueProgram& half0 = r.show().cueBuffer.halves[0];
  // Cue numbers are kept in tenths, apart from the lines and indexed by program and line: 125
  // prints as 12.5.
  r.show().cueNumbers.numbers[0][0] = 125;
  for (const Case& c : cases) {
    half0.lines[0] = c.line;
    // With 0x11 a star stands under both A columns of the heading "sABC cAB".
    half0.lines[0].stateFlags = 0x11;
    EXPECT_EQ(cueReportLine(r.show(), 0, 0), "  12.5 01:02:03:4 " + c.setting + "  *||  *|\r\n")
        << c.what;
  }
}

TEST(CueReportTest, HeadingsCueNumbersFlagsAndTrailer) {
  Reports r;
  r.h.scene(0, 1, {});
  data::CueProgram& half0 = r.show().cueBuffer.halves[0];
  half0.lines[0] = cueLine(data::CueBlank);
  half0.lines[0].startTime = 0;
  half0.lines[1] = cueLine(data::CueScene);
  half0.lines[1].body.scene = {0, 'X', 0, -1, -1, {0, 0}};
  half0.lines[2] = cueLine(data::CueBlank);
  half0.lines[3] = data::CueLine{};
  auto& numbers = r.show().cueNumbers.numbers[2];
  numbers[0] = 120;
  numbers[1] = 125;
  numbers[2] = 130;
  // Saves half 0 as program 2. From here on the report has to load this stored copy.
  r.show().store.storeProgram(2);
  // What half 0 holds before the report is not what is printed.
  half0.lines[1].type = data::CueComment;

  const std::string head = "Cue Program List\r\n";
  const std::string heading =
      kSeparator + "  No.  start time type  setting" + blanks(32) + "sABC cAB\r\n" + kSeparator;
  auto out = r.fileOnly();
  writeCueReport(out, r.show(), 2, 1, 2, true);
  EXPECT_EQ(out.bytes(), head + "  Program No.: 3    Cue:  12.5--  13.  / (  13. )\r\n" + heading +
                             "  12.5 01:02:03:4 scene    XT: 0.0:X No.   1 ____ ____" + blanks(8) +
                             "  *||  ||\r\n" + "  13.  01:02:03:4 _____" + blanks(39) +
                             "  *||  ||\r\n" + kTrailer);

  // A range running into the end of the program stops there, without trailer.
  auto past = r.fileOnly();
  writeCueReport(past, r.show(), 2, 2, 4, true);
  EXPECT_FALSE(endsWith(past.bytes(), kTrailer));
  EXPECT_EQ(countOf(past.bytes(), "\r\n"), 6);
}

TEST(CueReportTest, ProgramWhoseFirstLineIsEmptyGivesHeadingsAndNoTrailer) {
  Reports r;
  r.show().store.loadProgram(5, 0);
  // The load before this gives a complete program to alter, and the store after it makes the empty
  // first line visible to the report, which reads from storage.
  r.show().cueBuffer.halves[0].lines[0].type = data::CueEmpty;
  r.show().store.storeProgram(5);
  auto out = r.fileOnly();
  // An end of -1 is what a program without lines yields as its last line; it shows as dashes in
  // both places of the heading.
  writeCueReport(out, r.show(), 5, 0, -1, true);
  EXPECT_EQ(out.bytes(),
            "Cue Program List\r\n  Program No.: 6    Cue:   1. ------.  / (----. )\r\n" +
                kSeparator + "  No.  start time type  setting" + blanks(32) + "sABC cAB\r\n" +
                kSeparator);
}

// ---- weekly timer -----------------------------------------------------------

const std::string kTimerHead =
    "Timer Program List\r\n" + kSeparator + blanks(30) + "| Cue program                   \r\n" +
    " SU MO TU WE TH FR SA  time   |No.  exe mode     top    end\r\n" + kSeparator;

TEST(TimerReportTest, EntriesUpToTheFirstFreeLine) {
  Reports r;
  data::TimerEntry* t = r.show().timers;
  // Bit 0 is Sunday and bit 6 Saturday, so 0x41 prints ON in the first and last day columns.
  t[0].days = 0x41;
  // Tenths of a second since midnight: 12.5 h * 36000 = 450000.
  t[0].startTime = 450000;  // 12:30:00
  t[0].program = 0;
  t[0].mode = data::RunRepeat;
  t[0].topLine = 0;
  t[0].endLine = 2;
  t[1].days = 0x7F;
  t[1].startTime = data::kNoTime;
  // Without a program the number, kind, mode and both cues print as underscores, yet the entry is
  // listed because its days are set.
  t[1].program = -1;
  t[2].days = 0x02;
  t[2].startTime = 0;
  t[2].program = 15;
  t[2].mode = data::RunOnce;
  // Entry 2 leaves its top and end line at 0, so both columns show this one number.
  r.show().cueNumbers.numbers[15][0] = 125;
  t[4].days = 0x01;  // after the free line 3: not listed

  auto out = r.fileOnly();
  writeTimerReport(out, r.show(), true);
  EXPECT_EQ(out.bytes(), kTimerHead +
                             "ON -- -- -- -- -- ON 12:30:00  1 IckClk repeat    1.     3. \r\n"
                             "ON ON ON ON ON ON ON XX:XX:XX  _ ______ ______ ______ ______ \r\n"
                             "-- ON -- -- -- -- -- 00:00:00  16 IckClk single   12.5   12.5\r\n" +
                             kTrailer);
}

TEST(TimerReportTest, AFullTableEndsWithTheTrailer) {
  Reports r;
  // With no free line left, the end of the table has to stop the listing, after 128 entries.
  for (auto& t : r.show().timers) {
    t.days = 0x01;
    t.startTime = 0;
    t.program = -1;
  }
  auto out = r.fileOnly();
  writeTimerReport(out, r.show(), true);
  EXPECT_EQ(countOf(out.bytes(), "ON -- -- -- -- -- -- 00:00:00 "), 128);
  EXPECT_TRUE(endsWith(out.bytes(), "______ \r\n" + kTrailer));
}

// ---- patch --------------------------------------------------------------------

const std::string kPatchHead = "Patch List\r\n" + kSeparator +
                               "      +1   2   3   4   5    6   7   8   9  10\r\n" + kSeparator;

TEST(PatchReportTest, AllOutputsTenToALine) {
  Reports r;
  r.show().patch.patch[0] = data::kPatchFull;
  r.show().patch.patch[1] = data::kPatchNone;
  // Patch values are 0-based dimmers, so 0 prints as 1. Output 512 is found at row label 510 plus
  // column 2.
  r.show().patch.patch[511] = 0;
  auto out = r.fileOnly();
  writePatchReport(out, r.show());
  const std::string& b = out.bytes();
  // Each full row is 47 bytes: a 4-byte label, ten 4-byte entries, one blank after the fifth and
  // "\r\n". The 94 bytes are the first two rows.
  EXPECT_EQ(b.substr(0, kPatchHead.size() + 94),
            kPatchHead + "  0: FUL ---   3   4   5    6   7   8   9  10\r\n" +
                " 10:  11  12  13  14  15   16  17  18  19  20\r\n");
  EXPECT_NE(b.find("290: 291 292 293 294 295  296 297 298 299 300\r\n"
                   "300: --- --- --- --- ---  --- --- --- --- ---\r\n"),
            std::string::npos);
  EXPECT_TRUE(endsWith(b,
                       "500: --- --- --- --- ---  --- --- --- --- ---\r\n"
                       "510: ---   1 \r\n" +
                           kTrailer));
  // Four line ends in the head, 51 full rows, one row for the remaining two outputs and the
  // trailer's separator: 57.
  EXPECT_EQ(countOf(b, "\r\n"), 4 + 51 + 1 + 1);
}

// ---- the printer status check --------------------------------------------------

TEST(PrinterCheckTest, EscInTheMiddleOfThePatchReportStillWritesTheTrailer) {
  Reports r;
  r.h.key('a', 0);  // dropped
  r.h.key(ui::kKeyEsc, 200);
  auto out = r.printing();
  writePatchReport(out, r.show());
  const std::string& b = out.bytes();
  EXPECT_TRUE(endsWith(b, " \r\n" + kTrailer));
  // Head (4), a broken-off row (1) and separator (1) alone would give 6, so more than 6 proves
  // rows were printed before the stop, and fewer than 57 proves that some were left out.
  EXPECT_GT(countOf(b, "\r\n"), 6);
  EXPECT_LT(countOf(b, "\r\n"), 57);
  EXPECT_EQ(r.printer.received, b);
  EXPECT_TRUE(out.stopped());
  EXPECT_TRUE(r.h.shows("終了しました"));
}

TEST(PrinterCheckTest, EscStopsAReportWithoutItsTrailer) {
  Reports r;
  for (int slot = 0; slot < 50; ++slot) r.h.scene(slot, slot + 1, {});
  r.h.key(ui::kKeyEsc, 30);
  auto out = r.printing();
  writeSceneReport(out, r.show(), 0, 2000, true, false);
  EXPECT_TRUE(out.stopped());
  EXPECT_EQ(countOf(out.bytes(), "\f"), 0);
  // " : " stands between number and name once a scene, so it counts the scenes begun.
  EXPECT_LT(countOf(out.bytes(), " : "), 50);
  EXPECT_TRUE(r.h.shows("中断しました"));
}

// A fault holds the report before its first item. Esc gives up, and another key, here x or Enter,
// asks the printer again. When two fault bits are set, the I/O error goes before lack of paper and
// the time-out before not busy.
TEST(PrinterCheckTest, FaultsWaitForTheOperatorThenRetryOrStop) {
  struct Case {
    std::uint8_t fault;
    const char* text;
    std::uint16_t answer;
    bool completes;
  } cases[] = {
      {platform::kPrinterOutOfPaper, "用紙切れ", 'x', true},
      {platform::kPrinterIoError | platform::kPrinterOutOfPaper, "I/O エラー", ui::kKeyEnter, true},
      {platform::kPrinterTimeOut | platform::kPrinterNotBusy, "タイムアウト", ui::kKeyEsc, false},
  };
  for (const Case& c : cases) {
    Reports r;
    r.show().timers[0].days = 1;
    r.show().timers[0].program = -1;
    // One faulty status only, so the retry finds the printer ready.
    r.printer.statusSequence = {c.fault};
    r.h.key(c.answer, 3000);
    auto out = r.printing();
    // The fault text stays until the key comes: read it from inside the wait.
    bool faultShown = false;
    r.h.afterEveryMoment([&](std::uint64_t now) {
      // The window lies between the appearance of the fault and the answer at 3000 ms, so the text
      // is seen while the report is still waiting.
      if (now > 2000 && now < 2900 && r.h.shows(c.text)) faultShown = true;
    });
    writeTimerReport(out, r.show(), false);
    EXPECT_TRUE(faultShown) << c.text;
    EXPECT_EQ(endsWith(out.bytes(), kTrailer), c.completes) << c.text;
    // The single timer entry is printed after a retry but not after Esc, since the check comes
    // before the item.
    EXPECT_EQ(countOf(out.bytes(), "ON --"), c.completes ? 1 : 0) << c.text;
    EXPECT_EQ(r.printer.received, out.bytes());
  }
}

TEST(PrinterCheckTest, WithoutAPrinterKeysAreLeftAloneAndNothingStops) {
  Reports r;
  r.h.key(ui::kKeyEsc, 0);
  auto out = r.fileOnly();
  writePatchReport(out, r.show());
  EXPECT_FALSE(out.stopped());
  EXPECT_EQ(countOf(out.bytes(), "\r\n"), 57);
  // The Esc scripted at time 0 is still in the queue, which shows that the report read no keys.
  EXPECT_EQ(r.h.screen.readCommandKey(), ui::kKeyEsc);
}

}  // namespace
}  // namespace dimoria::reports
