// A save the operator asked for that failed: its text and the message box
// every screen shows for it before it goes on.
#pragma once

#include <string>

#include "platform/system/files.h"
#include "ui/text_screen.h"

namespace dimoria::ui {

// Why the last save through `files` failed (CP932): "ﾃﾞｲｽｸが一杯です" for a
// full disk, else the critical-error text of the recorded code, else
// "書き込めません" (cannot write).
std::string saveFailureText(const platform::Files& files);

// The error beep and a message box ("ERROR!" and the text) that waits for a
// key; the screen under it is left as it was.
void showSaveFailure(TextScreen& screen, const platform::Files& files);

}  // namespace dimoria::ui
