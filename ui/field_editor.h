// The line editor through which all typed input goes: a text field, a
// decimal field or a field of tenths (FieldKind) edited in place at a
// position inside a window; plus the editors of one part of a time of day
// and of a step time that can be tapped in with F1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/clock.h"
#include "ui/text_screen.h"
#include "ui/window.h"

namespace dimoria::ui {

// What a field takes: any text (Japanese through the input method), a
// decimal number, or a number with one decimal place (cue numbers, times
// in tenths).
enum class FieldKind { Text, Decimal, Tenths };

// True when the entry was accepted and is valid. The buffer holds the
// entered text (empty after Esc). min and max are tenths for Tenths.
bool editField(TextScreen& s, Window& w, std::string& buffer, int x, int y, FieldKind kind,
               int width, std::int32_t min, std::int32_t max);

// Part 0 hour, 1 minute, 2 second, 3 tenth, 4 frame; the part is stored
// into time on a valid entry.
bool editTimePart(TextScreen& s, Window& w, std::string& buffer, int x, int y, int part,
                  platform::ClockReading& time);

// Prints "hh:mm:ss:t" (or "hh:mm:ss:ff") at the cursor and marks the part.
void drawTimeParts(TextScreen& s, const platform::ClockReading& time, bool useFrames, int part);

// True when a step time of 0.00 to 99.99 s was entered; the buffer holds it.
bool editStepTime(TextScreen& s, Window& w, std::string& buffer, int x, int y);

// Values of field texts, exact in decimal, leading blanks skipped: nullopt
// when the text is no number or does not fit 32 bits. A decimal text ends
// at a full stop ("." alone is 0).
std::optional<std::int32_t> decimalValue(std::string_view text);
// floor(value x 10^digits) of a text of digits and at most one '.' taken
// as far as it reads as a number ("." alone is 0).
std::optional<std::int32_t> scaledValue(std::string_view text, int digits);

}  // namespace dimoria::ui
