/*
 * Ties the function keys of the console's three menus to their bar labels and the screens they
 * open. Control starts in the main table: its F9 and F10 rows run the settings and other menus and
 * hand them their own tables from here. Those two rows leave the fourth field out, while the rows
 * that open a working screen set it to true.
 */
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

// The other menu (main menu F10); F10 (quit) and Esc are the menu's own.
const MenuEntry kOtherMenu[] = {
    {ui::fKey(1), " ﾃﾞｨｽｸ", disk::runDiskMenu, true},
    {ui::fKey(3), " 印刷", reports::runPrintMenu, true, "ﾚﾎﾟｰﾄ"},
    {ui::fKey(8), "初期化", disk::runDataInitMenu, true},
};

// The settings menu (main menu F9).
const MenuEntry kSettingsMenu[] = {
    {ui::fKey(1), " ｼｽﾃﾑ", settings::editSystemSettings, true},
    {ui::fKey(2), "パッチ", settings::editPatch, true},
    {ui::fKey(3), "Ch属性", settings::editChannelAttributes, true},
    {ui::fKey(4), "出制限", settings::editOutputLimits, true},
    {ui::fKey(5), "接点入", settings::editContactInputs, true},
};

// The main menu. F7 has no screen.
const MenuEntry kMainMenu[] = {
    {ui::kKeyTab, "", nullptr, false, nullptr, ui::kHelpMainMenu},
    {ui::fKey(1), " ｼｰﾝ", [](ScreenServices& s) { editors::sceneEditor(s, -1); }, true},
    {ui::fKey(2), " ﾁｪｲｽ", [](ScreenServices& s) { editors::chaseEditor(s, -1); }, true},
    {ui::fKey(3), " ｷｭｰ", cue::runCueEditor, true},
    {ui::fKey(4), "週ﾀｲﾏｰ", control::editWeeklyTimer, true},
    {ui::fKey(5), "内ｸﾛｯｸ",
     [](ScreenServices& s) { control::runInternalClock(s, control::kEntryFromMenu); }, true},
    {ui::fKey(6), "外ｸﾛｯｸ", control::runExternalClock, true},
    {ui::fKey(8), "週ﾀｲﾏｰ", [](ScreenServices& s) { control::runWeeklyTimer(s, false); }, true},
    {ui::fKey(9), " 設定",
     [](ScreenServices& s) { settings::runSettingsMenu(s, settingsMenuEntries()); }},
    {ui::fKey(10), "その他", [](ScreenServices& s) { disk::runOtherMenu(s, otherMenuEntries()); }},
};

}  // namespace

// The result refers to the constant array and owns no rows, so a caller that wants a different row
// copies the table first, as the tests do to replace F10.
control::MenuTable mainMenuEntries() { return kMainMenu; }
// F3 carries two labels; menuBarLabels uses the second when its flag is true.
control::MenuTable otherMenuEntries() { return kOtherMenu; }
control::MenuTable settingsMenuEntries() { return kSettingsMenu; }

}  // namespace dimoria::shell
