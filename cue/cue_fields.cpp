/*
 * Decides, by line type and field number, where a field of a cue line stands, which key labels and
 * help it has, and what typing, a function key or clearing does to it. A typed character becomes
 * the start of the field editor's buffer; an accepted value is converted to its stored unit and
 * written into the cursor line of half 0, and storing the changed program is left to the caller.
 * Half 0 is shared with the scene and chase screens opened from here, so it is reloaded after them
 * before the line is changed.
 */
#include "cue/cue_fields.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>

#include "cue/cue_buffer.h"
#include "cue/cue_tools.h"
#include "data/cue_line.h"
#include "editors/chase_editor.h"
#include "editors/lists.h"
#include "editors/scene_editor.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/pick_list.h"
#include "ui/save_failure.h"

namespace dimoria::cue {

using platform::sjis;

namespace {

// Line types run from 0 to 15 and index the tables below. The 16 places leave room above the
// highest field number with a place, which is 11.
constexpr int kTypes = 16;
constexpr int kMaxFields = 16;

struct TypeFields {
  // Can be higher than the number of fields that have a place; a field without one keeps column
  // -1.
  int count;
  FieldPlace places[kMaxFields];
};

// Fields 0 to 5 of every type, then the type's own fields.
constexpr FieldPlace kNone{-1, 0};
// Columns count from the left edge of the list. The time parts leave a column between them: the
// hours fill 7 and 8, the minutes start at 10.
constexpr FieldPlace common(int field, int type) {
  switch (field) {
    case 0: return {0, 6};
    case 1: return {7, 2};
    case 2: return {10, 2};
    case 3: return {13, 2};
    case 4: return {16, (type == 6 || type == 7 || type == 13 || type == 14) ? 2 : 1};
    default:
      if (type <= 5) return {18, 5};
      if (type == 12) return {18, 7};
      if (type == 15) return {18, 4};
      return {18, 12};
  }
}

struct OwnField {
  int type;
  int field;
  FieldPlace place;
};

// Type, field, then column and width. The first row puts a scene's cross time at column 27, four
// wide; enterField passes the same 4 to the field editor, so the two have to change together.
constexpr OwnField kOwnFields[] = {
    {2, 6, {27, 4}},  {2, 7, {32, 1}},   {2, 8, {37, 4}},  {2, 9, {42, 4}},  {2, 10, {47, 4}},
    {3, 6, {27, 4}},  {3, 7, {32, 1}},   {3, 8, {37, 3}},  {3, 9, {44, 5}},  {3, 10, {53, 4}},
    {3, 11, {58, 1}}, {4, 6, {27, 4}},   {4, 7, {32, 1}},  {4, 8, {37, 3}},  {5, 6, {36, 10}},
    {6, 6, {34, 3}},  {14, 6, {34, 3}},  {7, 6, {34, 3}},  {7, 7, {41, 2}},  {7, 8, {44, 2}},
    {7, 9, {47, 2}},  {7, 10, {50, 2}},  {13, 6, {34, 3}}, {13, 7, {41, 2}}, {13, 8, {44, 2}},
    {13, 9, {47, 2}}, {13, 10, {50, 2}}, {8, 6, {35, 1}},  {9, 6, {35, 1}},  {10, 6, {35, 1}},
    {10, 7, {41, 7}}, {11, 6, {35, 1}},  {11, 7, {41, 9}}, {12, 6, {26, 3}}, {12, 7, {30, 3}},
    {12, 8, {34, 3}}, {12, 9, {38, 3}},  {15, 6, {23, 7}}, {15, 7, {35, 2}}, {15, 8, {43, 3}},
    {15, 9, {47, 3}},
};

// Indexed by type. For the scene, chase and fade-out types, 2 to 4, the count includes one field
// without a place: a scene places fields 0 to 10 but counts 12, so field 11 is within the count
// and has column -1.
constexpr int kCounts[kTypes] = {6, 6, 12, 13, 10, 7, 7, 11, 7, 7, 8, 8, 10, 11, 7, 10};

// Built on the first call and shared by later ones, so references into it stay valid.
const std::array<TypeFields, kTypes>& fieldTable() {
  static const std::array<TypeFields, kTypes> table = [] {
    std::array<TypeFields, kTypes> t{};
    for (int type = 0; type < kTypes; ++type) {
      t[type].count = kCounts[type];
      for (int f = 0; f < kMaxFields; ++f) t[type].places[f] = f <= 5 ? common(f, type) : kNone;
    }
    // Has to follow the loop above, which would otherwise set these places back to none.
    for (const OwnField& f : kOwnFields) t[f.type].places[f.field] = f.place;
    return t;
  }();
  return table;
}

bool validType(int type) { return type >= 0 && type < kTypes; }

// ---- menus ------------------------------------------------------------

const std::string& menu(const char* utf8) { return sjis(utf8); }

const std::string& cueNumberMenu() {
  return menu(" ﾌﾟﾛ選| 複写|DISK読|ﾓｰﾄﾞ換| 選択| 確定|切取り| 貼付|行挿入|行削除");
}
const std::string& curveMenu() {
  return menu(" ﾉｰﾏﾙ|Ａｶｰﾌﾞ|Ｃｶｰﾌﾞ|Ｓｶｰﾌﾞ|重ｶｰﾌﾞ|$$$行挿入|行削除");
}
// In the label strings '|' ends a label and each '$' passes over one key. Here four of them put
// the test on F5, three more put line insert on F9, and line delete follows on F10. Moving a label
// means changing the number of '$' to match the key that fieldKey handles.
const std::string& testMenu() { return menu("$$$$テスト|$$$行挿入|行削除"); }
const std::string& inputMenu() { return menu(" 入力|$$$$$$$行挿入|行削除"); }
// Static because callers receive a reference.
const std::string& noLabels() {
  static const std::string none;
  return none;
}

// ---- help texts ---------------------------------------------------------

struct HelpText {
  int field;
  int type;  // -1: any type
  const char* text;
};

constexpr HelpText kHelpTexts[] = {
    {6, 2, "シーンのｸﾛｽﾌｪｰﾄﾞ･ﾀｲﾑ"},
    {6, 3, "チェイスのﾌｪｰﾄﾞｲﾝ･ﾀｲﾑ"},
    {6, 4, "チェイスのﾌｪｰﾄﾞｱｳﾄ･ﾀｲﾑ"},
    {6, 5, "コメント文字列"},
    {6, 6, "デバイスＩＤ"},
    {6, 7, "デバイスＩＤ"},
    {6, 13, "デバイスＩＤ"},
    {6, 14, "デバイスＩＤ"},
    {6, 8, "ＬＤアドレス"},
    {6, 9, "ＬＤアドレス"},
    {6, 10, "ＬＤアドレス"},
    {6, 11, "ポートアドレス"},
    {6, 15, "ステータスバイト"},
    {7, 2, "シーンのｸﾛｽﾌｪｰﾄﾞ･ｶｰﾌﾞ"},
    {7, 3, "チェイスのﾌｪｰﾄﾞｲﾝ･ｶｰﾌﾞ"},
    {7, 4, "チェイスのﾌｪｰﾄﾞｱｳﾄ･ｶｰﾌﾞ"},
    {7, 7, "開始タイムコード"},
    {8, 7, "開始タイムコード"},
    {9, 7, "開始タイムコード"},
    {10, 7, "開始タイムコード"},
    {7, 13, "開始タイムコード"},
    {8, 13, "開始タイムコード"},
    {9, 13, "開始タイムコード"},
    {10, 13, "開始タイムコード"},
    {7, 10, "サーチフレーム"},
    {7, 11, "送信文字列"},
    {7, 15, "MIDIチャンネル"},
    {8, 2, "シーンNo."},
    {9, 2, "シーンNo."},
    {10, 2, "シーンNo."},
    {8, 3, "チェイスNo."},
    {8, 4, "チェイスNo.(ﾌｪｰﾄﾞｱｳﾄの場合は不要)"},
    {8, 15, "データバイト１"},
    {9, 3, "チェイスのｽﾃｯﾌﾟ･ﾀｲﾑ"},
    {9, 15, "データバイト２"},
    {10, 3, "チェイスのｸﾛｽﾌｪｰﾄﾞ･ﾀｲﾑ"},
    {11, 3, "チェイスのｸﾛｽﾌｪｰﾄﾞ･ｶｰﾌﾞ"},
};

// ---- line edits -----------------------------------------------------------

constexpr char kCurves[5] = {'N', 'A', 'C', 'S', 'O'};

// Tenths of a second as ticks: floor(seconds x 50 + 0.5), exact for tenths.
std::uint16_t ticksOfTenths(std::int32_t tenths) { return static_cast<std::uint16_t>(tenths * 5); }

// A step time in hundredths as ticks: rounded below 99.99 s, cut at it.
std::uint16_t ticksOfStepHundredths(std::int32_t hundredths) {
  // A tick is two hundredths, so an odd value rounds up: 125 gives 63. At 9999 rounding would give
  // 5000; the cut keeps it at 4999.
  return static_cast<std::uint16_t>(hundredths < 9999 ? (hundredths + 1) / 2 : hundredths / 2);
}

// A line made from the empty line takes the start time of the line above.
void timeRule(FieldContext& c) {
  data::CueLine& line = c.cueLine();
  const int i = c.line();
  if (line.type == data::CueEmpty && i > 0) {
    line.startTime = c.s.show.cueBuffer.halves[0].lines[i - 1].startTime;
  }
}

void copyText(char* field, std::size_t size, const std::string& text) {
  // Clearing first leaves no remains of a longer old text. At most size - 1 bytes are copied, so
  // the field ends in a zero byte even when the text is cut.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The length is bounded by the field size, so a field filled to its last byte without a terminator
// is still read within its limits.
std::string fieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// The field editor at the current field's place.
int fieldX(const FieldContext& c) {
  return c.cursor.originX + fieldPlace(c.cueLine().type, c.field()).column;
}
int fieldY(const FieldContext& c) { return c.cursor.originY + c.cursor.row; }

// Opens the field editor at the current field with what was typed so far. Without an accepted
// entry the result is empty and the caller leaves the line alone. Tenths come back scaled, so "2"
// gives 20; the other kinds give the whole number.
std::optional<std::int32_t> typedNumber(FieldContext& c, std::string& buffer, ui::FieldKind kind,
                                        int width, std::int32_t min, std::int32_t max) {
  if (!ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), kind, width, min, max)) {
    return std::nullopt;
  }
  return kind == ui::FieldKind::Tenths ? ui::scaledValue(buffer, 1) : ui::decimalValue(buffer);
}

// The start time typed one part at a time.
bool enterTimePart(FieldContext& c, std::string& buffer) {
  data::CueLine& line = c.cueLine();
  // A negative start time is edited as if it were 0.
  const std::int32_t t = line.startTime < 0 ? 0 : line.startTime;
  platform::ClockReading time{};
  // Splits the tenths into clock parts: 36725 becomes 1 h, 1 min, 12 s and 5 tenths, and the sum
  // further down gives 36725 again. The remainder by 256 keeps the hours within their byte.
  time.hour = static_cast<std::uint8_t>(t / 36000 % 256);
  time.minute = static_cast<std::uint8_t>(t / 600 % 60);
  time.second = static_cast<std::uint8_t>(t / 10 % 60);
  time.tenth = static_cast<std::uint8_t>(t % 10);
  // The start time lies at the same place on every line, invalid ones too.
  const int x = c.cursor.originX + common(kFieldHours, 0).column;
  // The field is 1 to 4 here, so the part handed over runs from 0 for the hours to 3 for the
  // tenths. On a refused entry nothing is written back.
  if (!ui::editTimePart(c.s.screen, c.window, buffer, x, fieldY(c), c.field() - 1, time))
    return false;
  line.startTime = time.hour * 36000 + time.minute * 600 + time.second * 10 + time.tenth;
  // A typed time is enough to make a cue. The time rule is not applied, since the operator has
  // just set the time.
  if (line.type == data::CueEmpty) line.type = data::CueBlank;
  return true;
}

// Field 0: a typed cue number moves the cursor to its line.
void jumpToCueNumber(FieldContext& c, std::string& buffer) {
  if (!ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), ui::FieldKind::Tenths, 6,
                     1, 99999))
    return;
  const auto n = static_cast<std::uint16_t>(*ui::scaledValue(buffer, 1));
  const int i = findCueNumber(c.s.show.cueNumbers, c.p, n);
  // The number table can still hold a number for a line past the end of the program; such a match
  // counts as not found, so the cursor cannot land beyond the cues.
  if (i >= 0 && i < data::programLength(c.s.show.cueBuffer.halves[0])) {
    ui::listGoToRow(c.cursor, i);
    // Only the cursor has moved, so there is no field change to take back.
    c.undoKind = kUndoCursor;
  } else {
    ui::showRangeError(c.s.screen, c.window, 0);
  }
}

// Parts A, B and C of a scene line are fields 8, 9 and 10 (packed: read and
// written by value).
std::int16_t scenePart(const data::CueLine& line, int field) {
  // Callers pass 8 to 10 only; the default branch stands for 10.
  switch (field) {
    case 8: return line.body.scene.slotA;
    case 9: return line.body.scene.slotB;
    default: return line.body.scene.slotC;
  }
}

void setScenePart(data::CueLine& line, int field, int slot) {
  const auto v = static_cast<std::int16_t>(slot);
  switch (field) {
    case 8: line.body.scene.slotA = v; break;
    case 9: line.body.scene.slotB = v; break;
    default: line.body.scene.slotC = v; break;
  }
}

// Every screen opened from here may have used half 0: the cursor line is
// read back from the store before it is changed.
void reloadAfterScreen(FieldContext& c) {
  // Needed even when the other screen was left without a choice, because half 0 may hold another
  // program by then. References into half 0 stay usable, but the values behind them are read anew.
  c.s.show.store.loadProgram(c.p, 0);
  c.fullRedraw = true;
  c.window.isCurrent = 0;
}

// The pick list of the outside-equipment types (F3 on the type field).
bool pickOtherType(FieldContext& c) {
  static const char* const kItems[] = {
      "MIDIﾏｼﾝｺﾝﾄﾛｰﾙ: STOP ", "MIDIﾏｼﾝｺﾝﾄﾛｰﾙ: DEFPLAY", "MIDIﾏｼﾝｺﾝﾄﾛｰﾙ: LOCATE ",
      "MIDIﾏｼﾝｺﾝﾄﾛｰﾙ: PLAY ", "MIDIメッセージ",         "LD ﾌﾟﾚｰﾔｰ    : STOP ",
      "LD ﾌﾟﾚｰﾔｰ    : PLAY ", "LD ﾌﾟﾚｰﾔｰ    : SEARCH ", "RS-232C 文字送出",
  };
  // Matches kItems entry by entry: the list returns a position, which this table turns into a line
  // type. A new item needs its type at the same position.
  static constexpr std::int16_t kTypesOf[] = {6, 7, 13, 14, 15, 8, 9, 10, 11};
  ui::PickList list;
  ui::createPickList(list, &c.window, sjis("外部機器の制御"), 41, 4);
  for (const char* item : kItems) ui::addPickItem(list, sjis(item));
  const int chosen = ui::runPickList(c.s.screen, list, 0);
  ui::destroyPickList(c.s.screen, list);
  // Set before the choice is looked at, because a cancelled list has covered the screen too.
  c.fullRedraw = true;
  c.window.isCurrent = 0;
  if (chosen < 0 || chosen >= static_cast<int>(std::size(kTypesOf))) return false;
  // Comes before the new type is written, or an empty line would no longer be recognised and would
  // miss the time of the line above.
  timeRule(c);
  data::CueLine& line = c.cueLine();
  line.type = kTypesOf[chosen];
  // The layouts of the types share the same body bytes. What the former type left there would be
  // read as a port, device or time code of the new one, so the fields of the new layout are set to
  // zero.
  switch (line.type) {
    case data::CueMmcStop:
    case data::CueMmcPlay:
      line.body.mmc.deviceId = 0;
      std::memset(line.body.raw, 0, 4);  // body bytes 8 to 11 of the line
      break;
    case data::CueMmcDeferredPlay:
    case data::CueMmcLocate:
      line.body.mmc.deviceId = 0;
      line.body.mmc.hours = line.body.mmc.minutes = line.body.mmc.seconds = line.body.mmc.frames =
          0;
      break;
    case data::CueMidi:
      line.body.midi.status = line.body.midi.channel = 0;
      line.body.midi.data1 = line.body.midi.data2 = 0;
      break;
    case data::CueSerialSend:
      line.body.serial.port = 0;
      std::memset(line.body.serial.message, 0, sizeof line.body.serial.message);
      break;
    default:  // the laser-disc types
      line.body.ld.port = 0;
      line.body.ld.frame = 0;
      break;
  }
  c.undoKind = kUndoField;
  // True for the two types that carry a time code; the other choices return false although the
  // line has changed as well.
  return line.type == data::CueMmcDeferredPlay || line.type == data::CueMmcLocate;
}

// The text of a comment or of an RS-232 line, typed with F1.
void enterText(FieldContext& c, char* field, std::size_t size, int width) {
  // Starts from the text already in the field, so F1 edits it rather than typing it anew. A
  // cancelled entry leaves both the text and undoKind untouched.
  std::string buffer = fieldText(field, size);
  if (ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), ui::FieldKind::Text, width,
                    0, 0)) {
    copyText(field, size, buffer);
    c.undoKind = kUndoField;
  }
}

// Turns the cursor line into another type. The cases that set a type here apply the time rule
// first and then fill in the new layout, because the body still holds the bytes of the former
// type.
bool fieldKeyOnType(FieldContext& c, int n) {
  data::CueLine& line = c.cueLine();
  switch (n) {
    case 1:
      timeRule(c);
      line.type = data::CueScene;
      line.body.scene.crossTicks = 0;
      line.body.scene.curve = 'N';
      // -1 marks a part without a scene.
      line.body.scene.slotA = line.body.scene.slotB = line.body.scene.slotC = -1;
      c.undoKind = kUndoField;
      return true;
    case 2:
      timeRule(c);
      // F2 starts as a fade-out because no chase is chosen yet. Typing or picking a chase number
      // turns the line into a chase, and clearing the number turns it back.
      line.type = data::CueChaseFadeOut;
      line.body.chase.fadeTicks = 0;
      line.body.chase.fadeCurve = 'N';
      line.body.chase.chase = -1;
      // 50 ticks make a step time of one second.
      line.body.chase.stepTicks = 50;
      line.body.chase.crossTicks = 0;
      line.body.chase.crossCurve = 'N';
      c.undoKind = kUndoField;
      return true;
    case 3: return pickOtherType(c);
    case 4:
      timeRule(c);
      line.type = data::CueComment;
      std::memset(line.body.comment.text, 0, sizeof line.body.comment.text);
      c.undoKind = kUndoField;
      return true;
    case 5: testCueLine(c); return false;
    default: return false;
  }
}

}  // namespace

// The index is held between 0 and the last line, so the reference stays inside half 0 whatever the
// cursor says. It shows the program loaded there at the moment, which need not be program p after
// another screen has used the half.
data::CueLine& FieldContext::cueLine() const {
  const int i = line();
  return s.show.cueBuffer.halves[0]
      .lines[i < 0 ? 0 : (i >= data::kProgramLines ? data::kProgramLines - 1 : i)];
}

// A type outside 0 to 15, as a damaged line could hold, gets the six common fields.
int fieldCount(int type) { return validType(type) ? fieldTable()[type].count : 6; }

FieldPlace fieldPlace(int type, int field) {
  // Column -1 tells the caller that there is nothing to place: for an unknown type, a field out of
  // range, and a counted field without a place.
  if (!validType(type) || field < 0 || field >= fieldTable()[type].count || field >= kMaxFields)
    return kNone;
  return fieldTable()[type].places[field];
}

// Goes from the general to the particular: the cue number, the time and the type field have the
// same labels on lines of known type, and the value fields depend on the type. A combination
// without labels of its own ends with the empty string.
const std::string& fieldMenu(int type, int field) {
  if (!validType(type) || field == kFieldCueNumber) return cueNumberMenu();
  if (field <= kFieldTenths) return menu(" +ｼﾌﾄ| -ｼﾌﾄ|$逆ﾁｪｯｸ|時取込|$ソート|$行挿入|行削除");
  if (field == kFieldType) return menu(" ｼｰﾝ| ﾁｪｲｽ|その他| ｺﾒﾝﾄ|テスト|$$$行挿入|行削除");
  const bool chase = type == data::CueChase || type == data::CueChaseFadeOut;
  switch (field) {
    case 6:
      if (type == data::CueScene || type == data::CueChase) return testMenu();
      if (type == data::CueChaseFadeOut) return menu("$$$$-テスト|$$$行挿入|行削除");
      if (type == data::CueComment) return inputMenu();
      if (type == data::CueMidi) return menu("NoteON|NotOFF|CtlChg|PrgChg|テスト|$$$行挿入|行削除");
      break;
    case 7:
      if (type == data::CueScene) return curveMenu();
      if (chase) return menu(" ﾉｰﾏﾙ|Ａｶｰﾌﾞ|Ｃｶｰﾌﾞ|Ｓｶｰﾌﾞ|-重ｶｰﾌﾞ|$$$行挿入|行削除");
      if (type == data::CueSerialSend) return inputMenu();
      break;
    case 8:
      if (type == data::CueScene) return menu("$$ 一覧| 検索|テスト|$$ｼｰﾝ編|行挿入|行削除");
      if (type == data::CueChase) return menu("$$ 一覧| 検索|テスト|$$ﾁｪｲｽ編|行挿入|行削除");
      if (type == data::CueChaseFadeOut)
        return menu("$$ 一覧| 検索|-テスト|$$ﾁｪｲｽ編|行挿入|行削除");
      break;
    case 9:
    case 10:
      if (type == data::CueScene) return menu("$$ 一覧| 検索|テスト|$$ｼｰﾝ編|行挿入|行削除");
      if (type == data::CueChase) return testMenu();
      break;
    case 11:
      if (type == data::CueChase) return curveMenu();
      break;
    default: break;
  }
  if (type == data::CueReserved12 && field >= 6 && field <= 9) {
    return menu(" ＯＮ|ＯＦＦ|パルス|$テスト|$$$行挿入|行削除");
  }
  // Reached by value fields without function keys, such as the time code parts.
  return noLabels();
}

// The common fields are answered before the table is searched, so table rows matter from field 6
// on. The pointer refers to the string that sjis returns, so that string has to outlive the call;
// null means there is no text.
const std::string* fieldHelpText(int type, int field) {
  if (field == kFieldCueNumber) return &sjis("キューNo.");
  if (field >= kFieldHours && field <= kFieldTenths) return &sjis("キューの開始時間");
  if (field == kFieldType) return &sjis("キューのタイプ");
  for (const HelpText& h : kHelpTexts) {
    if (h.field == field && h.type == type) return &sjis(h.text);
  }
  return nullptr;
}

// Null means that the field has no help page. The fade-out type shares the chase pages except on
// field 11, which it does not have.
const std::uint8_t* fieldHelpPage(int type, int field) {
  const bool scene = type == data::CueScene;
  const bool chase = type == data::CueChase || type == data::CueChaseFadeOut;
  switch (field) {
    case 0: return ui::kHelpCueNumber;
    case 1:
    case 2:
    case 3:
    case 4: return ui::kHelpCueTime;
    case 5: return ui::kHelpCueType;
    case 6: return type == data::CueComment ? ui::kHelpCueComment : ui::kHelpCueValue;
    case 7:
      if (scene) return ui::kHelpCueSceneCurve;
      return chase ? ui::kHelpCueChaseCurve : ui::kHelpCueOther;
    case 8:
      if (scene) return ui::kHelpCueSceneNumber;
      return chase ? ui::kHelpCueChaseNumber : nullptr;
    case 9:
    case 10:
      if (scene) return ui::kHelpCueSceneNumber;
      return chase ? ui::kHelpCueOther : nullptr;
    case 11: return type == data::CueChase ? ui::kHelpCueSceneCurve : nullptr;
    default: return nullptr;
  }
}

void drawFieldHelp(ui::TextScreen& screen, ui::Window& window, int type, int field) {
  if (field > 11) {
    ui::clearMessage(screen, window);
    return;
  }
  // A field without a text leaves the help row as it is; only fields above 11 clear it.
  const std::string* text = fieldHelpText(type, field);
  if (!text) return;
  ui::selectWindow(screen, window);
  screen.gotoXY(2, window.lastInnerRow());
  screen.setForeground(ui::kWhite);
  screen.setBackground(window.bodyColour);
  // Padding to 46 wipes the rest of a longer text. In Shift-JIS a half-width character takes one
  // byte and a full-width one two, so the bytes counted by the format match the columns.
  screen.print("%-46s", text->c_str());
}

// Turns a typed scene number into a slot, or -1 when the entry is cancelled, the new scene is
// declined or there is no room. The buffer is taken by value because the field editor changes it.
int enterSceneNumber(FieldContext& c, std::string buffer, int x, int y) {
  if (!ui::editField(c.s.screen, c.window, buffer, x, y, ui::FieldKind::Decimal, 4, 1, 9999))
    return -1;
  const int number = *ui::decimalValue(buffer);
  data::RecordStore& store = c.s.show.store;
  // A known number is used at once; the question below comes up just for a number that has no
  // scene yet.
  if (const int slot = store.findSceneByNumber(number); slot >= 0) return slot;
  if (!ui::confirmEnter(c.s.screen, c.window, sjis("新規シーン ? "))) return -1;
  const int slot = editors::findOrCreateScene(c.s, number);
  if (slot < 0) {
    ui::showErrorText(c.s.screen, c.window, sjis("もう登録できません"));
    return -1;
  }
  // The name 0x01 marks a scene made from a cue line until it is renamed.
  char name[21] = {0x01};
  store.putScene(slot, nullptr, name, nullptr);
  // A failed save is reported, but the slot is returned all the same and the cue line can use the
  // scene.
  if (c.s.files.saveScene(slot) != 1) ui::showSaveFailure(c.s.screen, c.s.files.files());
  return slot;
}

// Returns true once a typed value has been written to the line. A cancelled entry or a field that
// takes no typing returns false and leaves the line alone. The cue number field returns false as
// well, even when a cue was made or the cursor moved.
bool enterField(FieldContext& c, std::uint16_t key) {
  const char typed = static_cast<char>(key & 0xFF);
  std::string buffer(1, typed);
  data::CueLine& line = c.cueLine();
  const int type = line.type;
  const int field = c.field();
  const bool point = typed == '.';
  // Run only after a value has been written, so that a cancelled entry leaves undoKind untouched.
  auto changed = [&c] {
    c.undoKind = kUndoField;
    return true;
  };

  if (field == kFieldCueNumber) {
    if (point) {
      // ".5" on the line numbered 13.0 below 12.0 makes a blank cue 12.5.
      if (ui::editField(c.s.screen, c.window, buffer, fieldX(c), fieldY(c), ui::FieldKind::Tenths,
                        6, 1, 99999)) {
        enterCommaCue(c, *ui::scaledValue(buffer, 1));
      }
    } else {
      jumpToCueNumber(c, buffer);
    }
    return false;
  }
  // The order matters: changed() runs only if the time part was accepted.
  if (field >= kFieldHours && field <= kFieldTenths) return enterTimePart(c, buffer) && changed();

  const bool mmc = type == data::CueMmcStop || type == data::CueMmcDeferredPlay ||
                   type == data::CueMmcLocate || type == data::CueMmcPlay;
  const bool timeCode = type == data::CueMmcDeferredPlay || type == data::CueMmcLocate;
  const bool chase = type == data::CueChase || type == data::CueChaseFadeOut;
  switch (field) {
    case 6:
      if (type == data::CueScene || chase) {
        // Times go up to 99.9 s. Typing "2" gives 20 tenths, which are stored as 100 ticks.
        const auto v = typedNumber(c, buffer, ui::FieldKind::Tenths, 4, 0, 999);
        if (!v) return false;
        if (type == data::CueScene) {
          line.body.scene.crossTicks = ticksOfTenths(*v);
        } else {
          line.body.chase.fadeTicks = ticksOfTenths(*v);
        }
        return changed();
      }
      if (mmc) {
        // A System Exclusive data byte carries 0 to 127.
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 3, 0, 127);
        if (!v) return false;
        line.body.mmc.deviceId = static_cast<std::uint8_t>(*v);
        return changed();
      }
      // The range relies on the laser-disc types and the RS-232 type having consecutive numbers, 8
      // to 11.
      if (type >= data::CueLdStop && type <= data::CueSerialSend) {
        // Ports are typed from 1 and stored from 0; the equipment's port count is the upper limit.
        const auto v =
            typedNumber(c, buffer, ui::FieldKind::Decimal, 1, 1, c.s.equipment.serialPortCount());
        if (!v) return false;
        // port is the first body byte in the laser-disc and RS-232 layouts.
        line.body.ld.port = static_cast<std::uint8_t>(*v - 1);
        return changed();
      }
      return false;
    case 7:
      if (timeCode) {
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 2, 0, 23);
        if (!v) return false;
        line.body.mmc.hours = static_cast<std::uint8_t>(*v);
        return changed();
      }
      if (type == data::CueLdSearch) {
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 7, 0, 9999999);
        if (!v) return false;
        line.body.ld.frame = static_cast<std::uint32_t>(*v);
        return changed();
      }
      if (type == data::CueMidi) {
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 2, 1, 16);
        if (!v) return false;
        // MIDI channels are typed as 1 to 16 and stored as 0 to 15, the form a status byte
        // carries.
        line.body.midi.channel = static_cast<std::uint8_t>(*v - 1);
        return changed();
      }
      return false;
    case 8:
    case 9:
    case 10:
      if (type == data::CueScene) {
        // Scene numbers are whole, so a point cannot begin one.
        if (point) return false;
        const int slot = enterSceneNumber(c, buffer, fieldX(c), fieldY(c));
        if (slot < 0) return false;
        setScenePart(c.cueLine(), field, slot);
        return changed();
      }
      if (field == 8 && chase) {
        if (point) return false;
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 3, 1, data::kChases);
        if (!v) return false;
        // An empty chase cannot be put into a cue: the error is shown and the line keeps its
        // former chase and type.
        if (c.s.show.chases[*v - 1].stepCount == 0) {
          ui::showRangeError(c.s.screen, c.window, 1);
          return false;
        }
        // On a fade-out line a chosen chase number changes the type too, so the line gains the
        // step and cross time fields of a chase.
        line.type = data::CueChase;
        line.body.chase.chase = static_cast<std::int16_t>(*v - 1);
        return changed();
      }
      if (field == 9 && type == data::CueChase) {
        if (!ui::editStepTime(c.s.screen, c.window, buffer, fieldX(c), fieldY(c))) return false;
        line.body.chase.stepTicks = ticksOfStepHundredths(*ui::scaledValue(buffer, 2));
        return changed();
      }
      if (field == 10 && type == data::CueChase) {
        const auto v = typedNumber(c, buffer, ui::FieldKind::Tenths, 4, 0, 999);
        if (!v) return false;
        line.body.chase.crossTicks = ticksOfTenths(*v);
        return changed();
      }
      if (timeCode) {
        // Fields 8, 9 and 10 are minutes, seconds and frames. Frames count from 0 to 29, the other
        // two to 59.
        const int max = field == 10 ? 29 : 59;
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 2, 0, max);
        if (!v) return false;
        const auto b = static_cast<std::uint8_t>(*v);
        if (field == 8) {
          line.body.mmc.minutes = b;
        } else if (field == 9) {
          line.body.mmc.seconds = b;
        } else {
          line.body.mmc.frames = b;
        }
        return changed();
      }
      if (type == data::CueMidi && field != 10) {
        const auto v = typedNumber(c, buffer, ui::FieldKind::Decimal, 3, 0, 127);
        if (!v) return false;
        if (field == 8) {
          line.body.midi.data1 = static_cast<std::uint8_t>(*v);
        } else {
          line.body.midi.data2 = static_cast<std::uint8_t>(*v);
        }
        return changed();
      }
      return false;
    default: return false;
  }
}

// The result does not tell whether the line changed: a picked scene or an edited comment returns
// false, while a curve returns true. undoKind marks these changes.
bool fieldKey(FieldContext& c, int n) {
  const int field = c.field();
  const int type = c.cueLine().type;
  if (field == kFieldType) return fieldKeyOnType(c, n);
  data::CueLine& line = c.cueLine();
  const bool chase = type == data::CueChase || type == data::CueChaseFadeOut;

  if (n == 5) {
    // F5 tests the line on the type and value fields; a curve's F5 is the
    // overlap curve.
    const bool curveField = (field == 7 && (type == data::CueScene || chase)) ||
                            (field == 11 && type == data::CueChase);
    // On a curve field F5 goes on to the curve choice below. Everywhere else the key ends here,
    // with a test on fields 6 and 8 to 10 and no action on the others.
    if (!curveField) {
      if (field == 6 || field == 8 || field == 9 || field == 10) testCueLine(c);
      return false;
    }
  }
  if ((field == 7 && (type == data::CueScene || chase)) ||
      (field == 11 && type == data::CueChase)) {
    // F1 to F5 index the five curves in order, so F1 gives 'N' and F5 gives 'O'. Other keys have
    // to stop here, or the index would leave the array.
    if (n < 1 || n > 5) return false;
    const char curve = kCurves[n - 1];
    if (field == 11) {
      line.body.chase.crossCurve = curve;
    } else if (type == data::CueScene) {
      line.body.scene.curve = curve;
    } else {
      line.body.chase.fadeCurve = curve;
    }
    c.undoKind = kUndoField;
    return true;
  }
  if (n == 1 && field == 6 && type == data::CueComment) {
    enterText(c, line.body.comment.text, sizeof line.body.comment.text, 10);
    return false;
  }
  if (n == 1 && field == 7 && type == data::CueSerialSend) {
    enterText(c, line.body.serial.message, sizeof line.body.serial.message, 9);
    return false;
  }
  if (field == 6 && type == data::CueMidi && n >= 1 && n <= 4) {
    static constexpr std::uint8_t kStatus[] = {0x90, 0x80, 0xB0, 0xC0};
    line.body.midi.status = kStatus[n - 1];
    return false;
  }
  if (field >= 8 && field <= 10 && type == data::CueScene) {
    if (n == 3) {
      const int slot = editors::sceneList(c.s);
      // Comes before the choice is written, because reloading afterwards would overwrite the new
      // slot with the stored line. The same order holds for the chase list.
      reloadAfterScreen(c);
      if (slot >= 0) {
        setScenePart(c.cueLine(), field, slot);
        c.undoKind = kUndoField;
      }
    } else if (n == 4) {
      searchScene(c);
    } else if (n == 8) {
      editors::sceneEditor(c.s, scenePart(line, field));
      reloadAfterScreen(c);
      c.undoKind = kUndoNone;
    }
    return false;
  }
  if (field == 8 && chase) {
    if (n == 3) {
      const int chosen = editors::chaseList(c.s);
      reloadAfterScreen(c);
      if (chosen >= 0) {
        // Type and number are set together, so a fade-out line becomes a chase as soon as one is
        // picked.
        c.cueLine().type = data::CueChase;
        c.cueLine().body.chase.chase = static_cast<std::int16_t>(chosen);
        c.undoKind = kUndoField;
      }
    } else if (n == 4) {
      searchChase(c);
    } else if (n == 8) {
      editors::chaseEditor(c.s, line.body.chase.chase);
      reloadAfterScreen(c);
      c.undoKind = kUndoNone;
    }
    return false;
  }
  return false;
}

// Clearing the type makes a blank cue, not an empty line, and an empty line first takes the time
// of the line above. Clearing a scene part leaves the other two parts in place. Fields outside
// these cases keep their values.
void clearField(FieldContext& c) {
  data::CueLine& line = c.cueLine();
  const int field = c.field();
  c.undoKind = kUndoField;
  if (field == kFieldType) {
    timeRule(c);
    line.type = data::CueBlank;
  } else if (line.type == data::CueScene && field >= 8 && field <= 10) {
    setScenePart(line, field, -1);
  } else if (field == 8 && (line.type == data::CueChase || line.type == data::CueChaseFadeOut)) {
    // Without a chase number the line becomes a fade-out, the state in which F2 on the type field
    // creates it.
    line.body.chase.chase = -1;
    line.type = data::CueChaseFadeOut;
  }
}

}  // namespace dimoria::cue
