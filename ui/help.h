// The help viewer and the console's one help table. A page is a count
// byte n followed by n entry numbers into the table, in display order.
#pragma once

#include <cstdint>

#include "ui/text_screen.h"

namespace dimoria::ui {

#pragma pack(push, 1)
struct HelpEntry {
  char label[21];  // key label, or a line-kind marker in its first byte
  char text[41];
};
#pragma pack(pop)
static_assert(sizeof(HelpEntry) == 62);

inline constexpr int kHelpEntries = 170;

// Entry n (0..169) in code page 932; entries no page shows are empty.
const HelpEntry& helpEntry(int n);

// Shows the page until Esc, scrolling by 16 lines with PgUp/PgDn, and
// gives the screen back as it was.
void showHelp(TextScreen& s, const std::uint8_t* page);

// The pages of the screens.
extern const std::uint8_t kHelpMainMenu[];
extern const std::uint8_t kHelpSceneEditor[];
extern const std::uint8_t kHelpChaseEditor[];
extern const std::uint8_t kHelpChaseTest[];
extern const std::uint8_t kHelpSceneList[];
extern const std::uint8_t kHelpChaseList[];
extern const std::uint8_t kHelpTimerDays[];       // weekly timer, cursor columns 0 to 6
extern const std::uint8_t kHelpTimerRange[];      // columns 7 to 9
extern const std::uint8_t kHelpTimerProgram[];    // column 10
extern const std::uint8_t kHelpTimerTime[];       // column 11
extern const std::uint8_t kHelpContactProgram[];  // contact inputs, column 0
extern const std::uint8_t kHelpContactStart[];    // contact inputs, column 1
extern const std::uint8_t kHelpPatch[];
extern const std::uint8_t kHelpChannelAttributes[];
extern const std::uint8_t kHelpCueTest[];
// The cue program editor, by field and cue line type.
extern const std::uint8_t kHelpCueNumber[];       // field 0
extern const std::uint8_t kHelpCueTime[];         // fields 1 to 4
extern const std::uint8_t kHelpCueType[];         // field 5
extern const std::uint8_t kHelpCueComment[];      // field 6 of a comment
extern const std::uint8_t kHelpCueValue[];        // field 6 of the other types
extern const std::uint8_t kHelpCueSceneCurve[];   // field 7 of a scene; field 11 of a chase
extern const std::uint8_t kHelpCueChaseCurve[];   // field 7 of a chase or chase fade-out
extern const std::uint8_t kHelpCueOther[];        // field 7 of the other types; 9, 10 of chases
extern const std::uint8_t kHelpCueSceneNumber[];  // fields 8 to 10 of a scene
extern const std::uint8_t kHelpCueChaseNumber[];  // field 8 of a chase or chase fade-out

}  // namespace dimoria::ui
