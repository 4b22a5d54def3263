/*
 * These tests queue all the keys first and then run the contact-input screen, which takes them one
 * by one until Esc ends it. Afterwards they compare three results of the same edit: the contact
 * entries in memory, the bytes of the DIN file written on leaving, and the rows left on the
 * headless screen. Program and line numbers are shown from 1 but stored from 0, so most expected
 * values are one less than what was typed.
 */
#include "settings/contact_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/screen_harness.h"
#include "platform/text/sjis.h"
#include "ui/keys.h"

namespace dimoria::settings {
namespace {

using control::ScreenHarness;
using platform::sjis;
using ui::fKey;
using ui::kKeyEnter;
using ui::kKeyEsc;
using ui::kKeyRight;

// The list's row r on the screen, from its number column.
std::string rowShown(ScreenHarness& h, int r) { return h.text(7, 7 + r, 40); }

// Program 3 (index 2) with five lines: cue numbers 1 to 5.
void fiveLines(ScreenHarness& h) {
  // The edit goes through half 0 of the cue buffer: the program is loaded there, changed and
  // stored back under the same index.
  h.show->store.loadProgram(2, 0);
  for (int i = 0; i < 5; ++i) h.show->cueBuffer.halves[0].lines[i].type = data::CueBlank;
  h.show->store.storeProgram(2);
}

// Entry i is copied out at i times the entry size. The size is tested again before the copy
// because EXPECT_EQ does not stop the test; with a wrong size the caller gets an all-zero entry
// and nothing is read past the end.
data::ContactInput dinEntry(ScreenHarness& h, int i) {
  data::ContactInput e{};
  const std::string bytes = h.fileBytes("DMRDATA.DIN");
  EXPECT_EQ(bytes.size(), 640u);
  if (bytes.size() == 640u) std::memcpy(&e, bytes.data() + i * sizeof e, sizeof e);
  return e;
}

TEST(ContactSettingsTest, AProgramTypedSetsItsWholeRangeAndMovesOn) {
  ScreenHarness h;
  fiveLines(h);
  h.type("3");
  h.keys({kKeyEnter, kKeyEsc});
  editContactInputs(h.services);
  const data::ContactInput& e = h.show->contacts[0];
  EXPECT_EQ(int{e.program}, 2);
  EXPECT_EQ(int{e.topLine}, 0);
  EXPECT_EQ(int{e.endLine}, 4);
  EXPECT_EQ(int{e.mode}, data::RunOnce);
  EXPECT_EQ(rowShown(h, 0), "  1:  3 " + sjis("内ｸﾛｯｸ 一回") + "      1.     5.   __ ");
  // The cursor went on to the kind column: its menu bar.
  EXPECT_TRUE(h.shows("内ｸﾛｯｸ"));
  const data::ContactInput din = dinEntry(h, 0);
  EXPECT_EQ(int{din.program}, 2);
  EXPECT_EQ(int{din.endLine}, 4);
}

TEST(ContactSettingsTest, CueNumbersMustNameALineAndKeepTopBeforeEnd) {
  struct Case {
    int column;
    const char* typed;
    int top, end;  // afterwards, from top 0 and end 4
    bool refused;
  };
  const Case cases[] = {
      {3, "2", 1, 4, false},    {3, "5", 0, 4, true},    {3, "1.5", 0, 4, true},
      {4, "3", 0, 2, false},    {4, "1", 0, 4, true},    {4, "6", 0, 4, true},
      {3, "99999", 0, 4, true}, {4, "5.0", 0, 4, false},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    fiveLines(h);
    h.show->contacts[0] = {2, 0, 4, data::RunOnce, {}, 0, 0};
    h.clearShown();
    for (int i = 0; i < c.column; ++i) h.key(kKeyRight);
    h.type(c.typed);
    // The Down key follows Enter so that a refusal message has a next key to clear it before Esc.
    h.keys({kKeyEnter, ui::kKeyDown, kKeyEsc});
    editContactInputs(h.services);
    const data::ContactInput& e = h.show->contacts[0];
    EXPECT_EQ(int{e.topLine}, c.top) << c.column << " " << c.typed;
    EXPECT_EQ(int{e.endLine}, c.end) << c.column << " " << c.typed;
    // The message is gone by now, so the harness's record of shown text is asked, not the final
    // screen.
    EXPECT_EQ(h.sawShown("範囲外です"), c.refused) << c.column << " " << c.typed;
    // The next key took the message away.
    EXPECT_FALSE(h.shows("範囲外です")) << c.column << " " << c.typed;
  }
}

TEST(ContactSettingsTest, FunctionKeysAndDeleteByColumn) {
  ScreenHarness h;
  fiveLines(h);
  h.show->contacts[0] = {2, 1, 2, data::RunOnce, {}, 0, 0};
  h.show->contacts[1] = {2, 0, 4, data::RunRepeat, {}, 0, data::kFlagSolo};
  // The cursor starts in the program column and these function keys leave it where it is, so the
  // Right keys add up: column 2 is the mode, 4 the end cue, 5 solo, and one more step wraps to the
  // program column of entry 2.
  h.keys({kKeyRight, kKeyRight, fKey(2)});  // entry 1: repeat
  h.keys({kKeyRight, kKeyRight, fKey(1)});  // end: the last line
  h.keys({kKeyRight, fKey(1), '7'});        // solo on; digits do nothing
  h.keys({kKeyRight, ui::kKeyDelete});      // entry 2, program column: none
  h.keys({ui::kKeyCtrlF, ui::kKeyDelete});  // its solo off
  h.key(kKeyEsc);
  editContactInputs(h.services);
  const data::ContactInput& a = h.show->contacts[0];
  const data::ContactInput& b = h.show->contacts[1];
  EXPECT_EQ(int{a.mode}, data::RunRepeat);
  EXPECT_EQ(int{a.endLine}, 4);
  EXPECT_EQ(int{a.flags}, data::kFlagSolo);
  EXPECT_EQ(int{b.program}, -1);
  EXPECT_EQ(int{b.flags}, 0);
  EXPECT_EQ(rowShown(h, 0), "  1:  3 " + sjis("内ｸﾛｯｸ 繰返し") + "    2.     5.   ON ");
  EXPECT_EQ(rowShown(h, 1), "  2: __ ______ ______ ______ ______  __ ");
  // This cell is the first underscore of entry 2's program field; the low four bits of the
  // attribute are its text colour.
  EXPECT_EQ(h.terminal.cellAt(12, 8).attr & 0x0F, ui::kBlue);
  const data::ContactInput din = dinEntry(h, 1);
  EXPECT_EQ(int{din.program}, -1);
  EXPECT_EQ(int{dinEntry(h, 0).flags}, data::kFlagSolo);
}

TEST(ContactSettingsTest, ScrollsToEntry32AndHelpOnlyForTheFirstTwoColumns) {
  ScreenHarness h;
  h.keys({kKeyRight, kKeyRight, ui::kKeyTab});  // mode column: no page
  h.key(ui::kKeyEnd);
  h.keys({ui::kKeyCtrlA, ui::kKeyTab, kKeyEsc, kKeyEsc});
  editContactInputs(h.services);
  EXPECT_TRUE(h.sawShown("ファンクションキー・メニュー"));
  EXPECT_FALSE(h.sawShown("内部クロックで運転"));

  // The kind column's page also names the internal clock.
  ScreenHarness k;
  // The first Esc closes the help page and the second leaves the screen.
  k.keys({kKeyRight, ui::kKeyTab, kKeyEsc, kKeyEsc});
  editContactInputs(k.services);
  EXPECT_TRUE(k.sawShown("内部クロックで運転"));
  // End has scrolled the list until entry 32 stands in the second visible row, with a blank row
  // below it.
  EXPECT_EQ(rowShown(h, 1).substr(0, 4), " 32:");
  EXPECT_EQ(rowShown(h, 2), std::string(40, ' '));
  EXPECT_TRUE(h.shows("接点入力の動作設定"));
  EXPECT_TRUE(h.shows(" No.  実行 ﾓｰﾄﾞ    top    end   solo "));
}

}  // namespace
}  // namespace dimoria::settings
