// The scene editor: the levels of the 300 control channels of one scene as
// a grid in one of eight layouts, typed, stepped or set by channel lists,
// named, numbered, copied and captured from the DMX input. What is edited
// is on stage on player 0 all the time.
#pragma once

#include "control/screen_services.h"
#include "data/records.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

namespace dimoria::editors {

constexpr int kDisplayModes = 8;

// Runs the editor until Esc; slot -1 starts without a scene. On return the
// scene is stored and saved, the display mode saved with the settings, all
// players blacked out and the window gone.
void sceneEditor(control::ScreenServices& s, int slot);

// The slot holding scene `number`; when none does, the first free slot gets
// the number, an empty name and zero levels (in the store only). -1 when no
// slot is free.
int findOrCreateScene(control::ScreenServices& s, int number);

// The layout of mode 0-7: the window's right edge, the grid's columns, rows,
// cell format and width. Another mode changes nothing.
void setDisplayMode(control::ScreenServices& s, ui::ListCursor& cursor, int mode);

// The mode pick list over `owner`: the chosen mode, -1 after Esc.
int pickDisplayMode(control::ScreenServices& s, ui::Window& owner);

// The grid of the record's levels and the header (number, name, channel).
void drawSceneHeader(control::ScreenServices& s, ui::ListCursor& cursor, const data::Scene& record);

// Takes the board's DMX input into the record until F8 (result 1: keep) or
// Esc (0: drop). modify false copies the whole input; modify true lets a
// channel follow the input only once the input has reached its level.
int captureExternalInput(control::ScreenServices& s, ui::ListCursor& cursor, data::Scene& record,
                         bool modify);

}  // namespace dimoria::editors
