// The system settings screen: the console's date and time, and the options
// of the SystemSettings record (beeps, send flavour, autostart, contact
// detection width, the line speed of each serial port found).
#pragma once

#include <string>

#include "control/screen_services.h"

namespace dimoria::settings {

// True when `day` is a day of `month` in `year`: at most 31, at most 30 in
// April, June, September and November, in February 29 in a leap year
// (divisible by 4 and not by 100, or by 400) and 28 otherwise.
bool validDate(int year, int month, int day);

// The text of a baud code: " 1200", " 2400", " 4800", " 9600", "19200",
// "????" for any other code.
const char* baudText(int baudCode);

// `editSystemSettings`: runs the screen until Esc. Date and time go to the
// console clock at once; on leaving the settings are written to ENV, the
// serial ports are set up again and today's weekly-timer states are
// recomputed for the clock's date.
void editSystemSettings(control::ScreenServices& s);

// The message shown when the clock does not take a date or time (CP932).
const std::string& clockRefusedText();
// Told on leaving when a date or time set here could not reach the
// machine's clock and lasts only until the console ends.
const std::string& clockNotSetText();

}  // namespace dimoria::settings
