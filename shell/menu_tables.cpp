#include "shell/menu_tables.h"

#include "control/external_clock_screen.h"
#include "control/run_screen.h"
#include "control/timer_screens.h"
#include "cue/cue_editor.h"
#include "disk/data_init_menu.h"
#include "disk/disk_menu.h"
#include "disk/other_menu.h"
#include "editors/chase_editor.h"
#include "editors/scene_editor.h"
#include "settings/contact_settings.h"
#include "settings/output_settings.h"
#include "settings/settings_menu.h"
#include "settings/system_settings.h"
#include "reports/print_menu.h"
#include "ui/help.h"
#include "ui/keys.h"

namespace dimoria::shell {

using control::MenuEntry;
using control::ScreenServices;

namespace {

// The other menu (main menu F10): F1 disk menu, F3 print menu, F8 erase
// and initialise; F10 (quit) and Esc are the menu's own.
const MenuEntry kOtherMenu[] = {
    {ui::fKey(1), disk::runDiskMenu, true},
    {ui::fKey(3), reports::runPrintMenu, true},
    {ui::fKey(8), disk::runDataInitMenu, true},
};

// The settings menu (main menu F9).
const MenuEntry kSettingsMenu[] = {
    {ui::fKey(1), settings::editSystemSettings, true},
    {ui::fKey(2), settings::editPatch, true},
    {ui::fKey(3), settings::editChannelAttributes, true},
    {ui::fKey(4), settings::editOutputLimits, true},
    {ui::fKey(5), settings::editContactInputs, true},
};

// The main menu. F7 has no screen.
const MenuEntry kMainMenu[] = {
    {ui::kKeyTab, [](ScreenServices& s) { ui::showHelp(s.screen, ui::kHelpMainMenu); }},
    {ui::fKey(1), [](ScreenServices& s) { editors::sceneEditor(s, -1); }, true},
    {ui::fKey(2), [](ScreenServices& s) { editors::chaseEditor(s, -1); }, true},
    {ui::fKey(3), cue::runCueEditor, true},
    {ui::fKey(4), control::editWeeklyTimer, true},
    {ui::fKey(5), [](ScreenServices& s) { control::runInternalClock(s, control::kEntryFromMenu); },
     true},
    {ui::fKey(6), control::runExternalClock, true},
    {ui::fKey(8), [](ScreenServices& s) { control::runWeeklyTimer(s, false); }, true},
    {ui::fKey(9), [](ScreenServices& s) { settings::runSettingsMenu(s, settingsMenuEntries()); }},
    {ui::fKey(10), [](ScreenServices& s) { disk::runOtherMenu(s, otherMenuEntries()); }},
};

}  // namespace

control::MenuTable mainMenuEntries() { return kMainMenu; }
control::MenuTable otherMenuEntries() { return kOtherMenu; }
control::MenuTable settingsMenuEntries() { return kSettingsMenu; }

}  // namespace dimoria::shell
