/*
 * Drives the print menu and its output screens with queued keys, then compares the files and
 * printer bytes they leave with literal text or with what a writer gives on its own. Keys are
 * queued before a run function is called, because it returns only when they have led out of it.
 * Screens supplies the harness, a window and a simulated printer. One test does without that
 * printer and lets the menu write to a device path.
 */
#include "reports/print_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "control/screen_harness.h"
#include "platform/devices/test_devices.h"
#include "platform/text/sjis.h"
#include "reports/report_output.h"
#include "reports/report_writers.h"
#include "ui/keys.h"

namespace dimoria::reports {
namespace {

using ui::fKey;
using ui::kKeyEnter;
using ui::kKeyEsc;
using ui::kKeyRight;

// Spelled out here, not taken from ReportOutput, so a change of its width or line end makes the
// comparisons fail.
const std::string kSeparator = std::string(76, '_') + "\r\n";
const std::string kTrailer = kSeparator + "\f";

struct Screens {
  control::ScreenHarness h;
  ui::Window window =
      ui::createWindow("print", ui::kFrameBlock | ui::kRuleUnderFirstRow | ui::kRuleAboveLastRow,
                       11, 3, 66, 12, ui::kCyan, ui::kDarkGrey);
  // Borrowed: the services' memory owns the printer, and the pointer is good as long as nothing
  // replaces it there.
  platform::SimPrinter* printer = nullptr;

  // Option X is on unless a test passes false, so by default only the report file is written and
  // the simulated printer stays idle.
  explicit Screens(bool optionX = true) {
    h.services.optionX = optionX;
    auto sim = std::make_unique<platform::SimPrinter>();
    printer = sim.get();
    // Put in place before the first use, so reportPrinter finds it and does not make one from the
    // configuration.
    h.services.memory.get<PrintMenuMemory>().printer = std::move(sim);
  }
  // What the writer gives for the show as it is now.
  template <class Write>
  std::string expected(Write write) {
    ui::Window w =
        ui::createWindow("x", ui::kFrameBlock | ui::kRuleUnderFirstRow | ui::kRuleAboveLastRow, 11,
                         3, 66, 12, ui::kCyan, ui::kDarkGrey);
    // With a null printer check() returns at once and reads no keys. The messages still go to the
    // harness's screen, so look at what a run has shown before calling this.
    ReportOutput out(h.screen, w, nullptr);
    write(out);
    return out.bytes();
  }
  void scenes() {
    // Added in falling order, 30, 12, 5, so that a listing of 5, 12, 30 proves the sort.
    h.scene(0, 30, {{0, 255}}, "thirty");
    h.scene(1, 12, {{1, 128}}, "twelve");
    h.scene(2, 5, {}, "five");
  }
};

TEST(ReportFileTest, ReplacedWholeByEachReportOrNotAtAll) {
  Screens t;
  // All seven day bits are set, and program -1 leaves the cue columns as underscores.
  t.h.show->timers[0].days = 0x7F;
  t.h.show->timers[0].program = -1;
  t.h.key(fKey(5));
  runTimerOutput(t.h.services, t.window);
  const std::string first = t.h.fileBytes("$KRB_TPR.PRN");
  EXPECT_EQ(first, t.expected([&](ReportOutput& out) { writeTimerReport(out, *t.h.show, true); }));
  EXPECT_EQ(first.substr(0, 20), "Timer Program List\r\n");

  // A second, shorter report replaces the whole file.
  t.h.show->timers[0].days = -1;
  t.h.key(fKey(5));
  runTimerOutput(t.h.services, t.window);
  const std::string second = t.h.fileBytes("$KRB_TPR.PRN");
  EXPECT_LT(second.size(), first.size());
  // Days of -1 end the listing at its first line, so the separator under the heading is followed
  // directly by the trailer's.
  EXPECT_TRUE(
      second.ends_with("SA  time   |No.  exe mode     top    end\r\n" + kSeparator + kTrailer));

  // A write that fails before its rename leaves the old report as it was,
  // and nothing beside it.
  t.h.show->timers[0].days = 1;
  t.h.files->files().setFailAfterTempWrite(true);
  t.h.key(fKey(5));
  runTimerOutput(t.h.services, t.window);
  // The timer was changed before this run, so a report that had got through would differ from the
  // second one.
  EXPECT_EQ(t.h.fileBytes("$KRB_TPR.PRN"), second);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.h.dir)) {
    // Counts every name with KRB in it, so a temporary file left under such a name would raise the
    // count to 2.
    entries += e.path().filename().string().find("KRB") != std::string::npos;
  }
  EXPECT_EQ(entries, 1);
}

TEST(PrintMenuTest, PrinterNotReadyIsToldAndNothingIsWritten) {
  Screens t(false);
  // With no bit set the not-busy bit is missing too, and the menu has to stop before it opens the
  // timer screen.
  t.printer->statusByte = 0;
  // Each key comes after the screen before it has settled.
  t.h.keys({'5', kKeyEnter, kKeyEsc}, 1000);
  // Enter answers the message box, then Esc leaves the list.
  runPrintMenu(t.h.services);
  EXPECT_TRUE(t.h.sawShown("プリンタの準備ができてません"));
  EXPECT_EQ(t.h.fileBytes("$KRB_TPR.PRN"), "");
  EXPECT_EQ(t.printer->received, "");
}

TEST(PrintMenuTest, TitlesSayPrintOrReportOutput) {
  for (bool optionX : {false, true}) {
    Screens t(optionX);
    // Without a used scene the scene screen would return by itself, before the first Esc.
    t.scenes();
    t.h.keys({'1', kKeyEsc, kKeyEsc}, 1000);
    runPrintMenu(t.h.services);
    EXPECT_TRUE(t.h.sawShown(optionX ? "データのレポート出力" : "データの印刷")) << optionX;
    EXPECT_TRUE(t.h.sawShown(optionX ? "シーン名のレポート出力" : "シーン名の印刷")) << optionX;
  }
}

// Esc on a report screen and F5 both go back to the list of the print
// menu; only Esc in the list leaves it.
TEST(PrintMenuTest, ReportScreensReturnToTheList) {
  Screens t;
  bool listAgain = false;
  bool cueScreen = false;
  // Looks at the display whenever the clock moves, since the screens in between are gone when the
  // menu returns. The old handler is captured before the assignment replaces it, and is still
  // called first.
  t.h.terminal.onTimeAdvance = [&, previous = t.h.terminal.onTimeAdvance](std::uint64_t now) {
    if (previous) previous(now);
    cueScreen |= t.h.shows("キュープログラムのレポート出力");
    // Counts only after the cue screen was seen, so the list's first appearance is not enough.
    listAgain |= cueScreen && t.h.shows("出力データの選択");
  };
  t.h.keys({'4', kKeyEsc, '6', fKey(5), kKeyEsc}, 1000);
  runPrintMenu(t.h.services);
  EXPECT_TRUE(listAgain);
  EXPECT_EQ(t.h.fileBytes("$KRB_Q01.PRN"), "");  // Esc made no report
  EXPECT_EQ(t.h.fileBytes("$KRB_PAT.PRN"),
            t.expected([&](ReportOutput& out) { writePatchReport(out, *t.h.show); }));
  // No key is left over: the first Esc left the cue screen, F5 the patch screen and the last Esc
  // the list.
  EXPECT_EQ(t.h.terminal.keysLeft(), 0u);
}

TEST(PrintMenuTest, ReportGoesToThePrinterAndItsFileAsOneJob) {
  Screens t(false);
  t.scenes();
  // Esc comes after the report: a key during it would stop it.
  t.h.keys({'1', fKey(5)});
  t.h.key(kKeyEsc, 3000);
  runPrintMenu(t.h.services);
  const std::string file = t.h.fileBytes("$KRB_SCN.PRN");
  EXPECT_EQ(file, "Scene Name List\r\n" + kSeparator + "  No.  name\r\n" + kSeparator +
                      "   5 : five\r\n  12 : twelve\r\n  30 : thirty\r\n" + kTrailer);
  EXPECT_EQ(t.printer->received, file);
  // finish() ends the job once, after the last line.
  EXPECT_EQ(t.printer->jobs, 1);
}

TEST(PrintMenuTest, AnLpDeviceReceivesExactlyTheReportBytes) {
  // No Screens here, because reportPrinter must make the printer from the configuration.
  control::ScreenHarness h;
  const std::string path = (h.dir / "lp0").string();
  // A FIFO needs a reader at its other end, so this one is set up before the menu runs.
  platform::testing::FifoReader reader(path);
  ASSERT_TRUE(reader.ok());
  h.config.printer = {platform::PrinterKind::Device, path};
  h.keys({'6', fKey(5)});
  h.key(kKeyEsc, 10000);  // long after the report
  runPrintMenu(h.services);
  const std::vector<std::uint8_t> got = reader.readAvailable();
  const std::string file = h.fileBytes("$KRB_PAT.PRN");
  EXPECT_TRUE(file.starts_with("Patch List\r\n"));
  EXPECT_TRUE(file.ends_with(kTrailer));
  EXPECT_EQ(std::string(got.begin(), got.end()), file);
}

TEST(SceneOutputTest, NoSceneIsToldAndTheScreenReturns) {
  Screens t;
  // No key is queued: the screen has to return by itself.
  runSceneOutput(t.h.services, t.window, false);
  EXPECT_TRUE(t.h.shows("ｼｰﾝﾃﾞｰﾀがありません"));
  EXPECT_EQ(t.h.fileBytes("$KRB_SCN.PRN"), "");
}

TEST(SceneOutputTest, TopAndCountFromTheFields) {
  Screens t;
  t.scenes();
  // Opens on the smallest number and the number of used scenes.
  t.h.key(kKeyEsc);
  runSceneOutput(t.h.services, t.window, true);
  EXPECT_TRUE(t.h.shows("ﾄｯﾌﾟ･ｼｰﾝNo.=   5  ｼｰﾝ数=   3"));

  // Sets the top to 6 and then the count to 1. Scene 5 lies below the top, so only scene 12 is
  // listed.
  t.h.key('6');
  t.h.keys({kKeyEnter, kKeyRight, '1', kKeyEnter, fKey(5)});
  runSceneOutput(t.h.services, t.window, true);
  const std::string dump = t.h.fileBytes("$KRB_SDP.PRN");
  EXPECT_EQ(dump, t.expected([&](ReportOutput& out) {
    writeSceneReport(out, *t.h.show, 6, 1, true, true);
  }));
  // Level 128 on the second channel prints as 50, between channels at zero that print as dots.
  EXPECT_NE(dump.find("  12 : twelve\r\n    .. 50 .."), std::string::npos);
  EXPECT_EQ(dump.find("thirty"), std::string::npos);
}

TEST(ChaseOutputTest, RangeMustStayInOrder) {
  Screens t;
  // Indexes 0, 2 and 5 are chases 1, 3 and 6. The final range 2 to 3 lists chase 3 alone, as chase
  // 2 has no steps; the slot of -1 prints as question marks.
  for (int c : {0, 2, 5}) {
    t.h.show->chases[c].stepCount = 1;
    t.h.show->chases[c].steps[0] = -1;
  }
  // First 200 is not below last 200: refused. Last 3, then first 2.
  t.h.keys(
      {'2', '0', '0', kKeyEnter, kKeyRight, '3', kKeyEnter, kKeyRight, '2', kKeyEnter, fKey(5)});
  runChaseOutput(t.h.services, t.window);
  EXPECT_EQ(t.h.fileBytes("$KRB_CHS.PRN"), "Chase Data List\r\n" + kSeparator +
                                               "No. size name\r\n" + kSeparator + "  3 :  1  \r\n" +
                                               std::string(9, ' ') + " ????\r\n\n" + kTrailer);
}

TEST(CueOutputTest, ProgramAndCueRangeByCueNumber) {
  Screens t;
  auto& store = t.h.show->store;
  // The program is changed through half 0 of the buffer and must be stored back, because the
  // report loads it from the store again.
  store.loadProgram(1, 0);
  data::CueProgram& half0 = t.h.show->cueBuffer.halves[0];
  for (int i = 0; i < 4; ++i) {
    half0.lines[i] = data::CueLine{};
    half0.lines[i].type = data::CueBlank;
    // In tenths of a second: the lines start at 0, 1, 2 and 3 seconds.
    half0.lines[i].startTime = i * 10;
  }
  // The empty line ends the program, which makes it four lines long.
  half0.lines[4].type = data::CueEmpty;
  // Only index 2 is renumbered; indexes 1 and 3 remain cues 2 and 4, as the heading checked below
  // shows.
  t.h.show->cueNumbers.numbers[1][2] = 25;  // cue 2.5
  store.storeProgram(1);

  // Program 2; first cue 9 does not exist; first 2, last 2.5, and last
  // 1 is not above first.
  t.h.keys({'2', kKeyEnter, kKeyRight, '9', kKeyEnter, '2', kKeyEnter, kKeyRight, '2', '.', '5',
            kKeyEnter, '1', kKeyEnter, fKey(5)});
  // A refused entry leaves the same field current, so the 2 can follow the 9 without a move.
  runCueOutput(t.h.services, t.window);
  const std::string file = t.h.fileBytes("$KRB_Q02.PRN");
  EXPECT_EQ(file,
            t.expected([&](ReportOutput& out) { writeCueReport(out, *t.h.show, 1, 1, 2, true); }));
  EXPECT_TRUE(file.starts_with(
      "Cue Program List\r\n  Program No.: 2    Cue:   2. --   2.5 / (   4. )\r\n"));
  EXPECT_TRUE(file.ends_with(kTrailer));
}

TEST(PatchOutputTest, F5WritesThePatchReport) {
  Screens t;
  t.h.key(fKey(5));
  runPatchOutput(t.h.services, t.window);
  EXPECT_EQ(t.h.fileBytes("$KRB_PAT.PRN"),
            t.expected([&](ReportOutput& out) { writePatchReport(out, *t.h.show); }));
  // Esc leaves without a report.
  std::filesystem::remove(t.h.dir / "$KRB_PAT.PRN");
  // The file was removed first, so an empty result means that Esc wrote nothing.
  t.h.key(kKeyEsc);
  runPatchOutput(t.h.services, t.window);
  EXPECT_EQ(t.h.fileBytes("$KRB_PAT.PRN"), "");
}

}  // namespace
}  // namespace dimoria::reports
