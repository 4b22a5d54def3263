/*
 * Drives the cue editor with scripted keys and checks what a field does to the cue line, the
 * cursor and the screen. FieldEditor stores a program whose first line is the one under test,
 * opens the editor and walks the cursor to the wanted field; a test then presses a key and reads
 * the line back. Keys for whatever runs its own key loop, such as a field editor, a question, the
 * pick list or a help page, are queued on h before the press that opens it, because that press
 * returns only once they are used up.
 */
#include "cue/cue_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "cue/cue_editor_test_support.h"
#include "editors/editor_test_support.h"
#include "platform/text/sjis.h"
#include "ui/help.h"

namespace dimoria::cue {
namespace {

using platform::sjis;
using Check = std::function<void(const data::CueLine&)>;

// The non-zero default fill lets a check tell a byte the editor wrote from one it left alone.
// Cases that expect an untouched value of 0 pass a fill of 0 instead.
data::CueLine lineOf(int type, std::uint8_t fill = 0x5A) {
  data::CueLine l{};
  l.type = static_cast<std::int16_t>(type);
  l.startTime = 100;
  std::memset(l.body.raw, fill, sizeof l.body.raw);
  return l;
}

// Chase index 0 is the chase typed as number 1, and 50 step ticks are one second. The body members
// not set here keep the 0x5A pattern, so a case cannot pass on a value that was already there by
// chance.
data::CueLine chaseLine() {
  data::CueLine l = lineOf(data::CueChase);
  l.body.chase.chase = 0;
  l.body.chase.stepTicks = 50;
  return l;
}

// Device ID 5 differs from both possible outcomes of an entry: a refused "128" must leave 5, while
// a lone full stop must turn it into 0.
data::CueLine mmcLine(int type) {
  data::CueLine l = lineOf(type, 0);
  l.body.mmc.deviceId = 5;
  return l;
}

// The line on line 0 of program 1 with the cursor moved to `field`.
struct FieldEditor : Editor {
  // The line must have more than `field` fields: Right from the last field wraps to field 0, so a
  // larger count would end on a different field without any error. The program is put in place
  // before the editor opens on it.
  FieldEditor(const data::CueLine& line, int field) {
    h.saveAll();
    putProgram(h, 0, {line, blankLine(900)});
    open();
    press(ui::kKeyRight, field);
  }
  // Returns a copy, so take it again after each key; an earlier result does not follow the edit.
  data::CueLine line() { return program().lines[0]; }
};

TEST(CueFields, TypedEntriesAreCheckedAndConverted) {
  struct Case {
    const char* name;
    data::CueLine line;
    int field;
    const char* typed;
    // Set for out-of-range entries: the check then expects the old value, and the cursor test in
    // the loop is left out.
    bool refused;
    Check check;
  };
  // Cross, fade and step times are stored in ticks of 1/50 s: 2.5 gives 125. A step of 99.99 is
  // 4999.5 ticks and is stored as 4999, yet 0.01, half a tick, gives 1 and not 0. Start times
  // count tenths of a second instead, so typing 2 hours over a time of 7 keeps the tenths and
  // gives 2 * 36000 + 7. A MIDI channel is typed from 1 and stored from 0. The unary + in the
  // checks passes a promoted value, so byte members print as numbers.
  const Case cases[] = {
      {"scene cross time", sceneLine(0, -1), 6, "2.5", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.scene.crossTicks, 125); }},
      {"chase fade time", chaseLine(), 6, "1.2", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.chase.fadeTicks, 60); }},
      {"step time 99.99", chaseLine(), 9, "99.99", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.chase.stepTicks, 4999); }},
      {"step time 1.00", chaseLine(), 9, "1.00", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.chase.stepTicks, 50); }},
      {"step time 0.01", chaseLine(), 9, "0.01", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.chase.stepTicks, 1); }},
      {"chase cross time", chaseLine(), 10, ".4", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.chase.crossTicks, 20); }},
      {"device ID 127", mmcLine(data::CueMmcStop), 6, "127", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.deviceId, 127); }},
      {"device ID 128", mmcLine(data::CueMmcPlay), 6, "128", true,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.deviceId, 5); }},
      {"device ID from a full stop", mmcLine(data::CueMmcLocate), 6, ".", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.deviceId, 0); }},
      {"time code hours", mmcLine(data::CueMmcLocate), 7, "23", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.hours, 23); }},
      {"time code minutes", mmcLine(data::CueMmcDeferredPlay), 8, "59", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.minutes, 59); }},
      {"time code seconds", mmcLine(data::CueMmcLocate), 9, "60", true,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.seconds, 0); }},
      {"time code frames", mmcLine(data::CueMmcLocate), 10, "29", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.mmc.frames, 29); }},
      {"search frame", lineOf(data::CueLdSearch, 0), 7, "1234567", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.ld.frame, 1234567u); }},
      // The harness has no RS-232 port: no port number is ever valid.
      {"port without ports", lineOf(data::CueSerialSend, 0), 6, "1", true,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.serial.port, 0); }},
      {"MIDI channel", lineOf(data::CueMidi, 0), 7, "16", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.midi.channel, 15); }},
      {"MIDI data 1", lineOf(data::CueMidi, 0), 8, "127", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.midi.data1, 127); }},
      {"MIDI data 2", lineOf(data::CueMidi, 0), 9, "128", true,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.midi.data2, 0); }},
      {"start hours", blankLine(7), 1, "2", false,
       [](const data::CueLine& l) { EXPECT_EQ(+l.startTime, 2 * 36000 + 7); }},
      {"start tenths", blankLine(7), 4, "12", false,  // one cell: "2" replaces "1"
       [](const data::CueLine& l) { EXPECT_EQ(+l.startTime, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldEditor t(c.line, c.field);
    t.enter(c.typed);
    const data::CueLine after = t.line();
    c.check(after);
    if (!c.refused) {
      // An accepted entry moves on one field; after the last field of the type the cursor wraps to
      // 0.
      EXPECT_EQ(t.e.field() == c.field + 1 || t.e.field() == 0, true);
    }
  }
}

TEST(CueFields, RefusedEntriesSayOutOfRangeAndKeepTheField) {
  FieldEditor t(mmcLine(data::CueMmcStop), 6);
  t.h.clearShown();
  // 200 lies above the highest device ID, 127, so the stored 5 must survive and the cursor must
  // not advance.
  t.enter("200");
  EXPECT_TRUE(t.h.shownWith(0).shows("範囲外です"));
  EXPECT_EQ(t.e.field(), 6);
  EXPECT_EQ(+t.line().body.mmc.deviceId, 5);
}

// Times and device IDs accept a full stop as their first character, but the three scene parts,
// fields 8 to 10, hold whole numbers and ignore it.
TEST(CueFields, AFullStopOnASceneNumberFieldDoesNothing) {
  // No field editor opens: the script holds no key for one.
  for (int field : {8, 9, 10}) {
    FieldEditor t(sceneLine(0, 3), field);
    t.press('.');
    EXPECT_EQ(t.e.field(), field);
    EXPECT_EQ(+t.line().body.scene.slotA, 3);
  }
}

// Walks through parts A, B and C in turn, relying on the cursor moving to the next part after each
// accepted number.
TEST(CueFields, ANewSceneNumberAsksAndCreatesTheSceneMarkedInRed) {
  FieldEditor t(sceneLine(0, -1), 8);
  t.h.scene(0, 1, {});
  // The key pressed later supplies the first digit and the queue supplies the rest. Here the rest
  // is empty, so the number is 5.
  t.h.type("");
  t.h.key(ui::kKeyEnter);  // the number
  t.h.key(ui::kKeyEnter);  // "新規シーン ? "
  t.press('5');
  const data::CueLine l = t.line();
  // Slot 0 is taken by scene 1, so the new scene goes to slot 1. The line stores the slot, not the
  // number 5.
  EXPECT_EQ(+l.body.scene.slotA, 1);
  const data::Scene made = editors::sceneIn(t.h, 1);
  EXPECT_EQ(+made.number, 5);
  // The name of a new scene is the single byte 0x01, followed by the terminating zero.
  EXPECT_EQ(made.name[0], 0x01);
  EXPECT_EQ(made.name[1], 0);
  // The scene file holds it.
  const std::string scn = t.h.fileBytes("DMRDATA.SCN");
  // Records lie in slot order, so slot 1 starts one sizeof(Scene) into the file and needs two
  // records' worth of bytes.
  ASSERT_GE(scn.size(), 2 * sizeof(data::Scene));
  EXPECT_EQ(std::memcmp(scn.data() + sizeof(data::Scene), &made, sizeof made), 0);
  // Its number shows in red at part A (window column 2 + 37).
  EXPECT_EQ(t.h.text(3 + 2 + 37, 6, 4), "   5");
  // The number is right-aligned in four cells, so its only digit is in the fourth, at offset 3.
  // The low four bits of the attribute are the text colour.
  EXPECT_EQ(t.h.terminal.cellAt(3 + 2 + 37 + 3, 6).attr & 0x0F, ui::kRed);

  // An existing number takes its slot without a question; Esc on the
  // question keeps the old part.
  t.h.type("");
  t.h.key(ui::kKeyEnter);
  t.press('1');  // on part B
  // Number 1 belongs to the scene in slot 0. Only one Enter was queued, since no question follows.
  EXPECT_EQ(+t.line().body.scene.slotB, 0);
  // The queued 7 follows the pressed 7, making 77. Enter ends the number and Esc answers the
  // question, so neither the line nor the store may change.
  t.h.type("7");
  t.h.key(ui::kKeyEnter);
  t.h.key(ui::kKeyEsc);
  t.press('7');  // on part C
  EXPECT_EQ(+t.line().body.scene.slotC, -1);
  EXPECT_EQ(t.h.show->store.findSceneByNumber(77), -1);
}

TEST(CueFields, NoFreeSlotForANewSceneIsRefused) {
  FieldEditor t(sceneLine(0, 4), 8);
  // Fills each slot with numbers 1 to kSceneSlots. The number typed below is 9999, which must not
  // be among them, or it would be found and no new slot would be needed.
  for (int slot = 0; slot < data::kSceneSlots; ++slot) t.h.scene(slot, slot + 1, {});
  t.h.clearShown();
  t.h.type("999");
  t.h.key(ui::kKeyEnter);
  // This second Enter accepts the question; the refusal comes in spite of that, and part A keeps
  // slot 4.
  t.h.key(ui::kKeyEnter);
  t.press('9');
  EXPECT_TRUE(t.h.shownWith(0).shows("もう登録できません"));
  EXPECT_EQ(+t.line().body.scene.slotA, 4);
}

TEST(CueFields, FunctionKeysSetTypesCurvesAndStatus) {
  struct Case {
    const char* name;
    data::CueLine line;
    int field;
    std::uint16_t key;
    int fieldAfter;
    Check check;
  };
  // Choosing a type sets that type's starting values but does not wipe the whole body: the chase
  // fade-out leaves its unused bytes at 0x5A. Setting a type or a curve moves the cursor on,
  // wrapping from field 11 of a chase to 0, whereas choosing a MIDI status stays on field 6. F1 on
  // a cross time changes nothing.
  const Case cases[] = {
      {"F1 scene", blankLine(0), 5, ui::fKey(1), 6,
       [](const data::CueLine& l) {
         EXPECT_EQ(+l.type, data::CueScene);
         EXPECT_EQ(+l.body.scene.crossTicks, 0);
         EXPECT_EQ(l.body.scene.curve, 'N');
         EXPECT_EQ(+l.body.scene.slotA, -1);
         EXPECT_EQ(+l.body.scene.slotC, -1);
       }},
      {"ctrl+F2 chase fade-out", lineOf(data::CueBlank), 5, ui::ctrlFKey(2), 6,
       [](const data::CueLine& l) {
         EXPECT_EQ(+l.type, data::CueChaseFadeOut);
         EXPECT_EQ(+l.body.chase.fadeTicks, 0);
         EXPECT_EQ(+l.body.chase.chase, -1);
         EXPECT_EQ(+l.body.chase.stepTicks, 50);
         EXPECT_EQ(l.body.chase.crossCurve, 'N');
         EXPECT_EQ(l.body.chase.unused[0], 0x5A);  // kept
       }},
      {"F4 comment", lineOf(data::CueBlank), 5, ui::fKey(4), 6,
       [](const data::CueLine& l) {
         EXPECT_EQ(+l.type, data::CueComment);
         EXPECT_EQ(l.body.comment.text[0], 0);
       }},
      {"scene curve S", sceneLine(0, -1), 7, ui::fKey(4), 8,
       [](const data::CueLine& l) { EXPECT_EQ(l.body.scene.curve, 'S'); }},
      {"chase fade curve overlap", chaseLine(), 7, ui::fKey(5), 8,
       [](const data::CueLine& l) { EXPECT_EQ(l.body.chase.fadeCurve, 'O'); }},
      {"chase cross curve A", chaseLine(), 11, ui::fKey(2), 0,
       [](const data::CueLine& l) { EXPECT_EQ(l.body.chase.crossCurve, 'A'); }},
      {"MIDI control change", lineOf(data::CueMidi, 0), 6, ui::fKey(3), 6,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.midi.status, 0xB0); }},
      {"MIDI program change", lineOf(data::CueMidi, 0), 6, ui::fKey(4), 6,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.midi.status, 0xC0); }},
      {"F1 on a cross time", sceneLine(0, -1), 6, ui::fKey(1), 6,
       [](const data::CueLine& l) { EXPECT_EQ(l.body.scene.curve, 'N'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldEditor t(c.line, c.field);
    t.press(c.key);
    c.check(t.line());
    EXPECT_EQ(t.e.field(), c.fieldAfter);
  }
}

// F3 on the type field opens the list and the queued hotkey picks from it. Of the types tried here
// only Locate moves the cursor on to field 6; the others leave it on the type.
TEST(CueFields, TheOtherTypesComeFromThePickList) {
  struct Case {
    const char* hotkey;
    int type;
    int fieldAfter;
  } cases[] = {{"1", data::CueMmcStop, 5},
               {"3", data::CueMmcLocate, 6},
               {"5", data::CueMidi, 5},
               {"8", data::CueLdSearch, 5},
               {"9", data::CueSerialSend, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotkey);
    Editor t;
    putProgram(t.h, 0, {blankLine(40)});
    t.open();
    t.press(ui::kKeyDown);  // the empty line takes the time of the line above
    t.press(ui::kKeyRight, 5);
    t.h.type(c.hotkey);
    t.press(ui::fKey(3));
    const data::CueLine l = t.program().lines[1];
    EXPECT_EQ(+l.type, c.type);
    EXPECT_EQ(+l.startTime, 40);
    EXPECT_EQ(t.e.field(), c.fieldAfter);
  }
  // With 0x77 in the body, this shows which bytes an MMC stop resets: the first four and the
  // device ID become 0, and byte 5 is left as it was.
  FieldEditor t(lineOf(data::CueBlank, 0x77), 5);
  t.h.type("1");
  t.press(ui::fKey(3));
  const data::CueLine stop = t.line();
  for (int b = 0; b < 4; ++b) EXPECT_EQ(stop.body.raw[b], 0) << b;
  EXPECT_EQ(+stop.body.mmc.deviceId, 0);
  EXPECT_EQ(stop.body.raw[5], 0x77);
  // Esc chooses nothing.
  FieldEditor none(blankLine(3), 5);
  none.h.key(ui::kKeyEsc);
  none.press(ui::fKey(3));
  EXPECT_EQ(+none.line().type, data::CueBlank);
}

// Unlike numbers, texts are not started by their first character: F1 opens the text editor, so the
// whole text is queued beforehand.
TEST(CueFields, TextsAreTypedAfterF1) {
  FieldEditor comment(lineOf(data::CueComment, 0), 6);
  comment.h.type("HELLO");
  comment.h.key(ui::kKeyEnter);
  comment.press(ui::fKey(1));
  EXPECT_STREQ(comment.line().body.comment.text, "HELLO");
  FieldEditor serial(lineOf(data::CueSerialSend, 0), 7);
  // Ten characters are typed; the tenth, X, is dropped and the message still ends in a zero.
  serial.h.type("PLAY12345X");  // nine bytes fit
  serial.h.key(ui::kKeyEnter);
  serial.press(ui::fKey(1));
  EXPECT_STREQ(serial.line().body.serial.message, "PLAY12345");
}

TEST(CueFields, DeleteClearsTheField) {
  struct Case {
    const char* name;
    data::CueLine line;
    int field;
    Check check;
  };
  // Delete means something different per field. On the type it blanks only the type, on a scene
  // part it stores -1, on a chase number it also turns the line into a fade-out, and on a cross
  // time it does nothing.
  const Case cases[] = {
      {"type", sceneLine(0, 3), 5,
       [](const data::CueLine& l) {
         EXPECT_EQ(+l.type, data::CueBlank);
         EXPECT_EQ(+l.body.scene.slotA, 3);  // the body stays
       }},
      {"part B", sceneLine(0, 3), 9,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.scene.slotB, -1); }},
      {"part A", sceneLine(0, 3), 8,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.scene.slotA, -1); }},
      {"chase number", chaseLine(), 8,
       [](const data::CueLine& l) {
         EXPECT_EQ(+l.type, data::CueChaseFadeOut);
         EXPECT_EQ(+l.body.chase.chase, -1);
       }},
      {"cross time", sceneLine(0, 3), 6,
       [](const data::CueLine& l) { EXPECT_EQ(+l.body.scene.crossTicks, 50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldEditor t(c.line, c.field);
    t.press(ui::kKeyDelete);
    c.check(t.line());
  }
}

// A fade-out is a chase line with chase -1, so entering or deleting the number switches the type
// between the two.
TEST(CueFields, AFadeOutBecomesAChaseStartByItsNumberAndBackByDelete) {
  Editor t;
  // Only chase 1, index 0, is given steps, which makes it the one number accepted below.
  t.h.show->chases[0].stepCount = 2;
  putProgram(t.h, 0, {});
  t.open();
  t.press(ui::kKeyRight, 5);
  t.press(ui::fKey(2));
  EXPECT_EQ(+t.program().lines[0].type, data::CueChaseFadeOut);
  // F2 has already moved the cursor from 5 to 6, so two more steps reach the chase number.
  t.press(ui::kKeyRight, 2);
  ASSERT_EQ(t.e.field(), 8);
  // Chase 2 has no steps.
  t.h.clearShown();
  t.enter("2");
  EXPECT_TRUE(t.h.shownWith(0).shows("ｽﾃｯﾌﾟｻｲｽﾞが0です"));
  EXPECT_EQ(+t.program().lines[0].type, data::CueChaseFadeOut);
  // The refusal left the cursor on field 8, so the next number can be typed without moving.
  t.enter("1");
  EXPECT_EQ(+t.program().lines[0].type, data::CueChase);
  EXPECT_EQ(+t.program().lines[0].body.chase.chase, 0);
  EXPECT_EQ(t.e.field(), 9);
  t.press(ui::kKeyLeft);
  t.press(ui::kKeyDelete);
  EXPECT_EQ(+t.program().lines[0].type, data::CueChaseFadeOut);
  EXPECT_EQ(+t.program().lines[0].body.chase.chase, -1);
  // A fade-out line has no field 9: Right from 8 lands on the cue number.
  t.press(ui::kKeyRight);
  EXPECT_EQ(t.e.field(), 0);
  EXPECT_EQ(t.e.line(), 0);
}

TEST(CueFields, TypedCueNumberJumpsToItsLine) {
  Editor t;
  putProgram(t.h, 0, {blankLine(0), blankLine(1), blankLine(2)});
  t.open();
  // On field 0 a number moves the cursor instead of changing the line. With three lines, 9 names
  // no cue and the cursor stays where it is.
  t.enter("3");  // cue 3.0 is line 2
  EXPECT_EQ(t.e.line(), 2);
  t.h.clearShown();
  t.enter("9");
  EXPECT_TRUE(t.h.shownWith(0).shows("範囲外です"));
  EXPECT_EQ(t.e.line(), 2);
}

// Fields 0 to 5 take their page from the field alone; from field 6 on the type decides too, so
// field 7 gives a scene curve, a chase curve or the general page.
TEST(CueFields, HelpPagesAreChosenByFieldAndType) {
  struct Case {
    int type;
    int field;
    const std::uint8_t* page;
  } cases[] = {
      {data::CueScene, 0, ui::kHelpCueNumber},
      {data::CueMidi, 3, ui::kHelpCueTime},
      {data::CueBlank, 5, ui::kHelpCueType},
      {data::CueComment, 6, ui::kHelpCueComment},
      {data::CueMmcStop, 6, ui::kHelpCueValue},
      {data::CueScene, 7, ui::kHelpCueSceneCurve},
      {data::CueChaseFadeOut, 7, ui::kHelpCueChaseCurve},
      {data::CueMidi, 7, ui::kHelpCueOther},
      {data::CueScene, 10, ui::kHelpCueSceneNumber},
      {data::CueChase, 8, ui::kHelpCueChaseNumber},
      {data::CueChase, 9, ui::kHelpCueOther},
      {data::CueChase, 11, ui::kHelpCueSceneCurve},
      {data::CueMidi, 8, nullptr},
      {data::CueLdSearch, 9, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldHelpPage(c.type, c.field), c.page) << c.type << " " << c.field;
  }
  // Tab on the chase number opens its page over the editor.
  data::CueLine chase = chaseLine();
  FieldEditor t(chase, 8);
  t.h.clearShown();
  // The help page waits for a key of its own; this Esc closes it, and its text must be gone from
  // the screen afterwards.
  t.h.key(ui::kKeyEsc);
  t.press(ui::kKeyTab);
  EXPECT_TRUE(t.h.shownWith(1).shows("F8[ﾁｪｲｽ編]"));
  EXPECT_TRUE(t.h.shownWith(1).shows("チェイス番号を消去"));
  EXPECT_FALSE(t.h.shows("F8[ﾁｪｲｽ編]"));
}

TEST(CueFields, MenuAndHelpTextFollowTheField) {
  FieldEditor t(sceneLine(0, -1), 6);
  EXPECT_TRUE(t.h.shows("シーンのｸﾛｽﾌｪｰﾄﾞ･ﾀｲﾑ"));
  EXPECT_EQ(t.h.screen.menuLabels, sjis("$$$$テスト|$$$行挿入|行削除"));
  t.press(ui::kKeyRight, 2);
  EXPECT_TRUE(t.h.shows("シーンNo."));
  EXPECT_EQ(t.h.screen.menuLabels, sjis("$$ 一覧| 検索|テスト|$$ｼｰﾝ編|行挿入|行削除"));
  EXPECT_EQ(fieldMenu(data::CueChaseFadeOut, 6), sjis("$$$$-テスト|$$$行挿入|行削除"));
  // A type outside 0 to 15 falls back to the cue-number menu whatever the field, so field 7 of
  // type 99 matches field 0 of type 0.
  EXPECT_EQ(fieldMenu(99, 7), fieldMenu(0, 0));
  EXPECT_EQ(fieldMenu(data::CueMidi, 9), "");
  // With Shift held the bar shows the Shift keys of the field's group, and
  // the field's own labels again once it is let go.
  t.h.key(ui::kKeyRight, 0, platform::kModShift);
  // Both keys are read straight from the screen, not through the editor, so the cursor stays on
  // field 8. Only the modifier state changes: drawMenu shows the Shift labels after the first read
  // and the field's own after the second.
  t.h.key(ui::kKeyRight, 0);
  t.h.screen.readKey();
  t.e.drawMenu();
  EXPECT_EQ(t.h.screen.menuLabels, sjis("ｱﾝﾄﾞｩ-|$$$$$$$内容入|内容除"));
  t.h.screen.readKey();
  t.e.drawMenu();
  EXPECT_EQ(t.h.screen.menuLabels, sjis("$$ 一覧| 検索|テスト|$$ｼｰﾝ編|行挿入|行削除"));
  // The field cursor is green on the field's cells.
  EXPECT_EQ(t.h.terminal.cellAt(3 + 2 + 37, 6).attr >> 4, ui::kGreen);
  // The field covers columns 37 to 40, so column 41 is the first cell outside it and has the
  // ordinary background, held in the high four bits.
  EXPECT_EQ(t.h.terminal.cellAt(3 + 2 + 41, 6).attr >> 4, 8);
}

}  // namespace
}  // namespace dimoria::cue
