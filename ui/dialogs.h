// Questions on a window's message line and centred message and input boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_screen.h"
#include "ui/field_editor.h"
#include "ui/window.h"

namespace dimoria::ui {

// 1 for Enter, 0 for Esc.
int confirmEnter(TextScreen& s, Window& w, std::string_view prompt);
// 1 for yes, 0 for no; the answer starts at "NO". An empty prompt asks at
// the cursor position.
int confirmYesNo(TextScreen& s, Window& w, std::string_view prompt);
int confirmStart(TextScreen& s, Window& w);
int confirmFinish(TextScreen& s, Window& w);

// Mode 0: notice, waits for a key; 1: question (the answer); 2: notice
// left on screen. Returns 1 in modes 0 and 2.
int messageBox(TextScreen& s, std::string_view text1, std::string_view text2, int mode);
// A centred box with a heading, a prompt and one field after it.
bool inputBox(TextScreen& s, std::string_view heading, std::string_view prompt, std::string& buffer,
              FieldKind kind, int width, std::int32_t min, std::int32_t max);

}  // namespace dimoria::ui
