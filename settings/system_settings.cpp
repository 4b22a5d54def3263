/*
 * Runs a form in which one field is current and each key moves the cursor or changes that field.
 * Typed digits pass through an editor to the clock, and option keys write straight into the show's
 * settings, so there is no cancel: Esc keeps whatever was changed. Every draw reads the clock and
 * the settings afresh, so a key handler changes state and leaves the repainting of values to the
 * next pass. Closing saves the settings, sets up the serial ports and brings the timer's day
 * states up to date, in that order.
 */
#include "settings/system_settings.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "control/weekly_timer.h"
#include "data/timer_table.h"
#include "engine/board_access.h"
#include "platform/system/log.h"
#include "platform/text/sjis.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/keys.h"
#include "ui/window.h"
#include "ui/save_failure.h"
#include "ui/screen.h"

namespace dimoria::settings {

using platform::sjis;

namespace {

// Fields by number: the date's three parts, the time's three parts, the
// four options, then one per serial port found.
enum Field : int {
  // The order carries meaning: the code compares ranges such as `field <= kDay` and subtracts
  // kHour, kBuzzer or kFirstPort to get an index. Moving an entry changes rows, cursor steps and
  // table lookups together.
  kYear = 0,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kBuzzer,
  kFlavour,
  kAutostart,
  kContact,
  kFirstPort,
};
// Port rows 11 to 18 are drawn whether or not the ports exist; this is also the cap on the count
// taken from the equipment.
constexpr int kPortFields = 8;
constexpr int kLabelColumn = 2;
constexpr int kValueColumn = 27;

// The option rows follow from the numbering: kFlavour is 7, so 6 + (7 - 6) gives row 7, and the
// third port, field 12, lands on row 13. The labels use literal rows that must agree.
int fieldRow(int field) {
  if (field <= kDay) return 3;
  if (field <= kSecond) return 4;
  if (field < kFirstPort) return 6 + (field - kBuzzer);
  return 11 + (field - kFirstPort);
}

// The column of the date and time parts (the options start at 27).
int fieldColumn(int field) {
  // The date editor opens at these columns, so they must match the ones in drawValues: the year
  // fills 27 to 30, the dash takes 31 and the month starts at 32.
  switch (field) {
    case kMonth: return 32;
    case kDay: return 35;
    case kMinute: return 30;
    case kSecond: return 33;
    default: return kValueColumn;
  }
}

// The entries stand in the order of the keys functionKey accepts for the field, F1 first, so the
// two must change together. Date and time fields have no function keys and give an empty bar.
const char* fieldMenuBar(int field) {
  switch (field) {
    case kBuzzer: return "  ON| OFF";
    case kFlavour: return " 標準|CLRTRN|ColFdr";
    case kAutostart: return "Enable|Disabl";
    case kContact: return "通常|低感度";
    default: return field >= kFirstPort ? " 1200| 2400| 4800| 9600|19200" : "";
  }
}

// Indexed by the key number less one and holding codes, not speeds: F4 stores 12, which baudText
// shows as 9600.
constexpr std::int16_t kBaudByKey[5] = {7, 9, 10, 12, 13};

// Holds a reference to the services, which must outlive it. `field` stays within 0 to fieldCount -
// 1; fieldCount is 10 without serial ports and 18 with eight.
struct SettingsForm {
  control::ScreenServices& s;
  ui::Window window;
  int fieldCount;
  int field = 0;
  bool clockSet = false;  // a date or time was given to the clock
};

// The padding to 24 counts bytes, which works because the text is converted first: in CP932 a
// double-width character takes two bytes and two columns. Labels therefore end at column 26, just
// before the values.
void drawLabels(SettingsForm& sc) {
  ui::TextScreen& t = sc.s.screen;
  ui::selectWindow(t, sc.window);
  t.setForeground(ui::kLightCyan);
  auto label = [&](int row, const char* utf8) {
    t.gotoXY(kLabelColumn, row);
    t.print("%24s", sjis(utf8).c_str());
  };
  label(3, "現在の日付 :");
  label(4, "現在の時刻 :");
  label(6, "ブザー音 :");
  label(7, "DMXセンドフレーバー :");
  label(8, "起動時オートスタート :");
  label(9, "接点入力検出幅 :");
  label(11, "ボーレート RS-232(1):");
  for (int port = 2; port <= kPortFields; ++port) {
    t.gotoXY(kLabelColumn, 10 + port);
    t.print("%24s", ("RS-232(" + std::to_string(port) + "):").c_str());
  }
}

// One value at (x, y), on the selection colour when it is the current field's.
void putValue(SettingsForm& sc, int x, int y, const std::string& text, bool current,
              int colour = ui::kWhite) {
  ui::TextScreen& t = sc.s.screen;
  t.gotoXY(x, y);
  t.setForeground(colour);
  t.setBackground(current ? t.scheme.selectionColour : sc.window.bodyColour);
  t.putString(text);
  // Puts the body colour back, or the next text written would carry on the highlight of the
  // current field.
  t.setBackground(sc.window.bodyColour);
}

std::string format(const char* f, int v) {
  char text[16];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

// Every text is ten columns wide, so a new choice fully overwrites the one drawn before it.
const std::string& flavourText(int flavour) {
  switch (flavour) {
    case 0: return sjis("標準DMX512");
    case 1: return sjis("COLORTRAN ");
    case 2: return sjis("ColorFader");
    default: return sjis("????      ");
  }
}

void drawValues(SettingsForm& sc) {
  ui::TextScreen& t = sc.s.screen;
  const data::SystemSettings& set = sc.s.show.settings;
  platform::ClockReading now{};
  platform::readClock(sc.s.clock, now);
  ui::selectWindow(t, sc.window);
  const int f = sc.field;

  putValue(sc, 27, 3, format("%4d", now.year), f == kYear);
  putValue(sc, 31, 3, "-", false);
  putValue(sc, 32, 3, format("%02d", now.month), f == kMonth);
  putValue(sc, 34, 3, "-", false);
  putValue(sc, 35, 3, format("%02d", now.day), f == kDay);
  putValue(sc, 37, 3, " (" + std::string(data::dayName(now.weekday)) + sjis("曜日") + ")", false);

  putValue(sc, 27, 4, format("%02d", now.hour), f == kHour);
  putValue(sc, 29, 4, ":", false);
  putValue(sc, 30, 4, format("%02d", now.minute), f == kMinute);
  putValue(sc, 32, 4, ":", false);
  putValue(sc, 33, 4, format("%02d", now.second), f == kSecond);

  putValue(sc, kValueColumn, 6, set.buzzer != 0 ? "ON " : "OFF", f == kBuzzer);
  putValue(sc, kValueColumn, 7, flavourText(set.sendFlavour), f == kFlavour);
  // Only 1 reads as enabled, while the buzzer and the contact width treat every value but 0 alike.
  putValue(sc, kValueColumn, 8, set.autostart == 1 ? "Enable " : "Disable", f == kAutostart);
  putValue(sc, kValueColumn, 9,
           set.contactSensitivity == 0 ? sjis("通常         ") : sjis("低感度(0.3S)"),
           f == kContact);
  // With two ports fieldCount is 12 and `found` is 2: rows 11 and 12 show speeds, and the other
  // six show black dashes that are never highlighted.
  const int found = sc.fieldCount - kFirstPort;
  for (int port = 0; port < kPortFields; ++port) {
    const int y = fieldRow(kFirstPort + port);
    if (port < found) {
      putValue(sc, kValueColumn, y, baudText(set.baudCodes[port]), f == kFirstPort + port);
    } else {
      putValue(sc, kValueColumn, y, "----", false, ui::kBlack);
    }
  }
  ui::drawMenuBarAndStatus(t, sjis(fieldMenuBar(f)));
  ui::selectWindow(t, sc.window);
}

// The choice lives in three places: the record that is saved, the show's own flag and the
// screen's. They must change together, or the beeps would disagree with the value shown until
// something else set them.
void setBuzzer(SettingsForm& sc, bool on) {
  sc.s.show.settings.buzzer = on ? 1 : 0;
  sc.s.show.buzzerOn = on;
  sc.s.screen.buzzerOn = on;
}

// The engine is told at once, so the new flavour takes effect while the screen is still open and
// before the settings are saved.
void setFlavour(SettingsForm& sc, int flavour) {
  sc.s.show.settings.sendFlavour = static_cast<std::int16_t>(flavour);
  engine::setSendFlavour(sc.s.engine, flavour);
}

// F1 passes 0, the normal width, and F2 passes 1, low sensitivity. The hold lasts until the
// function returns, so the store has to stay below it.
void setContactSensitivity(SettingsForm& sc, int value) {
  // The tick's contact scan reads it.
  platform::GateHold hold(sc.s.show.gate);
  sc.s.show.settings.contactSensitivity = static_cast<std::uint8_t>(value);
}

// F1 to F5 (n = 1..5) on the current field; keys without a value do nothing.
void functionKey(SettingsForm& sc, int n) {
  data::SystemSettings& set = sc.s.show.settings;
  switch (sc.field) {
    case kBuzzer:
      if (n <= 2) setBuzzer(sc, n == 1);
      break;
    case kFlavour:
      if (n <= 3) setFlavour(sc, n - 1);
      break;
    case kAutostart:
      if (n <= 2) set.autostart = n == 1 ? 1 : 0;
      break;
    case kContact:
      if (n <= 2) setContactSensitivity(sc, n - 1);
      break;
    // Date and time fields also arrive here and are left alone. For a port, `n - 1` indexes the
    // table unchecked, so callers must keep n within 1 to 5.
    default:
      if (sc.field >= kFirstPort) {
        const int port = sc.field - kFirstPort;
        set.baudCodes[port] = kBaudByKey[n - 1];
        // Picking a speed also fixes the line format, whatever the record held: a port with format
        // 0 leaves with 3.
        set.lineFormats[port] = 3;
      }
      break;
  }
}

// Up from the hour or the buzzer jumps to the first field of the line above. Elsewhere it steps
// back by one, so from the second it goes to the minute and from the day to the month.
void upKey(SettingsForm& sc) {
  if (sc.field == kHour) {
    sc.field = kYear;
  } else if (sc.field == kBuzzer) {
    sc.field = kHour;
  } else if (sc.field > 0) {
    --sc.field;
  }
}

// Down from any date part goes to the hour and from any time part to the buzzer; below that it
// moves one field at a time and stops on the last one.
void downKey(SettingsForm& sc) {
  if (sc.field <= kDay) {
    sc.field = kHour;
  } else if (sc.field <= kSecond) {
    sc.field = kBuzzer;
  } else if (sc.field < sc.fieldCount - 1) {
    ++sc.field;
  }
}

void clockRefused(SettingsForm& sc) {
  ui::showErrorText(sc.s.screen, sc.window, clockRefusedText());
}

// A date part typed, starting with `digit`: the date is tested before the
// clock gets it.
void editDatePart(SettingsForm& sc, char digit) {
  struct Part {
    int width, min, max;
  };
  // Indexed by the field number, which works because year, month and day are 0, 1 and 2. The day
  // limit of 31 is only a first bound; validDate later applies the length of the month.
  static constexpr Part kParts[3] = {{4, 0, 9999}, {2, 1, 12}, {2, 1, 31}};
  const Part& part = kParts[sc.field];
  // The digit that opened the editor becomes its first character, so the keystroke is not lost.
  std::string buffer(1, digit);
  if (!ui::editField(sc.s.screen, sc.window, buffer, fieldColumn(sc.field), fieldRow(sc.field),
                     ui::FieldKind::Decimal, part.width, part.min, part.max)) {
    return;
  }
  const std::optional<std::int32_t> value = ui::decimalValue(buffer);
  if (!value) return;
  platform::ClockReading date{};
  // Read after the editing, so the two parts not typed are those of now, even if midnight passed
  // meanwhile.
  platform::readClock(sc.s.clock, date);
  int year = date.year, month = date.month, day = date.day;
  if (sc.field == kYear) year = *value;
  if (sc.field == kMonth) month = *value;
  if (sc.field == kDay) day = *value;
  // The whole date is tested, not just the typed part: with 31 January on the clock, typing month
  // 4 would make 31 April and is refused.
  if (!validDate(year, month, day)) {
    ui::showRangeError(sc.s.screen, sc.window, 0);
    return;
  }
  date.year = static_cast<std::int16_t>(year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  if (!platform::setClockDate(sc.s.clock, date)) {
    clockRefused(sc);
    return;
  }
  sc.clockSet = true;
  // An accepted part moves on to the next field, from the day to the hour. A time part leaves the
  // cursor where it is.
  ++sc.field;
}

void editTimePart(SettingsForm& sc, char digit) {
  platform::ClockReading time{};
  // The reading comes before the editor, which receives it with the part's index, 0 for the hour
  // to 2 for the second.
  platform::readClock(sc.s.clock, time);
  std::string buffer(1, digit);
  if (!ui::editTimePart(sc.s.screen, sc.window, buffer, kValueColumn, fieldRow(sc.field),
                        sc.field - kHour, time)) {
    return;
  }
  // Starts the set time on a whole second instead of keeping the tenths of the earlier reading.
  time.tenth = 0;
  if (!platform::setClockTime(sc.s.clock, time)) {
    clockRefused(sc);
    return;
  }
  sc.clockSet = true;
}

// A date or time the machine's clock did not take holds only until the
// console ends, and files saved meanwhile carry it: the operator is told on
// leaving, and the log keeps it.
void tellClockNotSet(SettingsForm& sc) {
  control::ScreenServices& s = sc.s;
  // An offset alone is not enough: a visit in which no date or time was set ends without a notice.
  if (!sc.clockSet || !s.clock.offsetOnly()) return;
  platform::ClockReading now{};
  platform::readClock(s.clock, now);
  char when[40];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  platform::logWarning(std::string("system settings: the console's clock now reads ") + when +
                       " for this run only; the machine's clock cannot be set by this user, so the "
                       "time goes back when the console ends and files saved until then carry it");
  ui::messageBox(s.screen, sjis("システム設定"), clockNotSetText(), 0);
}

void leave(SettingsForm& sc) {
  control::ScreenServices& s = sc.s;
  tellClockNotSet(sc);
  // A failed save is reported but does not stop the rest: the ports are set up from the settings
  // in memory, so new speeds apply anyway. The save also runs when nothing was changed.
  if (!s.files.saveSettings()) ui::showSaveFailure(s.screen, s.files.files());
  s.equipment.setUpSerialPorts(s.show.settings);
  // The clock may have moved to another day: the timer's states follow at
  // once instead of after its day-change count.
  platform::ClockReading now{};
  platform::readClock(s.clock, now);
  control::computeTodayStates(s.show.timers, control::timerNow(now), true);
  // Must name the day the states were computed for; both come from one reading, so midnight cannot
  // fall between them.
  s.timer.stateDay = static_cast<std::int16_t>(now.weekday);
}

}  // namespace

bool validDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (month == 4 || month == 6 || month == 9 || month == 11) return day <= 30;
  if (month == 2) {
    // 1900 divides by 100 but not by 400 and has 28 days in February; 2000 has 29. Year 0 counts
    // as a leap year.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (leap ? 29 : 28);
  }
  return true;
}

// Covers the same codes as kBaudByKey. A record with another code, such as 11, shows question
// marks and keeps its value until a speed is chosen.
const char* baudText(int baudCode) {
  switch (baudCode) {
    case 7: return " 1200";
    case 9: return " 2400";
    case 10: return " 4800";
    case 12: return " 9600";
    case 13: return "19200";
    default: return "????";
  }
}

namespace {

// The values are drawn at every pass: the clock fields follow the clock.
struct SystemSettingsScreen : ui::Screen {
  explicit SystemSettingsScreen(SettingsForm screen) : sc(std::move(screen)) {}
  void open() override;
  bool key(std::uint16_t key) override;
  void draw() override { drawValues(sc); }
  void close() override;
  SettingsForm sc;
};

}  // namespace

const std::string& clockRefusedText() { return sjis("時計を設定できません"); }

const std::string& clockNotSetText() { return sjis("本体の時計は変更できません(終了まで有効)"); }

void editSystemSettings(control::ScreenServices& s) {
  int ports = s.equipment.serialPortCount();
  // A negative count is taken as no ports, so fieldCount never drops below kFirstPort.
  if (ports < 0) ports = 0;
  if (ports > kPortFields) ports = kPortFields;
  SystemSettingsScreen screen{
      {s,
       ui::createWindow(sjis("システム設定"),
                        ui::kFrameBlock | ui::kRuleUnderFirstRow | ui::kRuleAboveLastRow, 7, 1, 58,
                        23, ui::kLightGreen, ui::kDarkGrey),
       kFirstPort + ports}};
  ui::runScreen(s.screen, screen);
}

void SystemSettingsScreen::open() {
  ui::drawWindow(sc.s.screen, sc.window);
  drawLabels(sc);
}

void SystemSettingsScreen::close() {
  // Has to run while the window still exists, because it may show a notice or a save failure on
  // top of it.
  leave(sc);
  ui::destroyWindow(sc.s.screen, sc.window);
}

bool SystemSettingsScreen::key(std::uint16_t key) {
  {
    // A message from the previous key stays up until the next key, whichever it is.
    ui::clearMessage(sc.s.screen, sc.window);
    if (key == ui::kKeyEsc) return false;
    const char ch = static_cast<char>(key & 0xFF);
    if (key >= ui::fKey(1) && key <= ui::fKey(5) && (key & 0xFF) == 0) {
      // The function key's number sits in the high byte, with a zero low byte: F3 less F1 is 2,
      // plus 1 gives 3.
      functionKey(sc, ((key >> 8) - (ui::fKey(1) >> 8)) + 1);
    } else if (key == ui::kKeyUp) {
      upKey(sc);
    } else if (key == ui::kKeyDown) {
      downKey(sc);
    } else if (key == ui::kKeyLeft) {
      if (sc.field > 0) --sc.field;
    } else if (key == ui::kKeyRight) {
      // fieldCount ends at the last port found, so the cursor cannot reach a dashed row.
      if (sc.field < sc.fieldCount - 1) ++sc.field;
    } else if (ch >= '0' && ch <= '9') {
      if (sc.field <= kDay) {
        editDatePart(sc, ch);
      } else if (sc.field <= kSecond) {
        editTimePart(sc, ch);
      }
    }
  }
  return true;
}

}  // namespace dimoria::settings
