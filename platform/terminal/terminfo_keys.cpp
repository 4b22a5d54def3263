/*
 * Turns the kf1 to kf63 strings of a terminfo entry into sequences paired with a key number and
 * modifiers. terminfoKeys loads an entry by name and puts the earlier one back,
 * currentTerminfoKeys reads whichever entry is current, and functionKeyOfCapability does the
 * arithmetic for the numbering that countsOnFromF10 picks by the name's prefix.
 */
#include "platform/terminal/terminfo_keys.h"

#include <unistd.h>

#include <cstdio>

// Before term.h, whose capability macros (bell, lines, ...) would rename
// the Terminal interface's members.
#include "platform/terminal/terminal.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace dimoria::platform {

bool countsOnFromF10(std::string_view term) {
  for (std::string_view family : {"linux", "rxvt", "Eterm"}) {
    if (term.substr(0, family.size()) == family) return true;
  }
  return false;
}

FunctionKey functionKeyOfCapability(int c, bool onFromF10) {
  if (c < 1 || c > 63) return {};
  if (!onFromF10) {
    static constexpr std::uint8_t kGroups[] = {
        0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt, kModAlt | kModShift};
    // For c = 34 this is key 33 % 12 + 1 = 10 in group 33 / 12 = 2, Ctrl+F10. The upper limit of
    // 63 gives group 5, the last one in the table.
    return {(c - 1) % 12 + 1, kGroups[(c - 1) / 12]};
  }
  if (c <= 10) return {c, 0};
  if (c <= 22) return {c - 10, kModShift};  // F1-F10, then F11 and F12
  if (c <= 32) return {c - 22, kModCtrl};
  if (c <= 44) return {c - 32, kModCtrl | kModShift};
  return {};
}

std::vector<TerminfoKey> currentTerminfoKeys(std::string_view term) {
  std::vector<TerminfoKey> keys;
  const bool onFromF10 = countsOnFromF10(term);
  for (int c = 1; c <= 63; ++c) {
    char name[8];
    std::snprintf(name, sizeof name, "kf%d", c);
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    const FunctionKey key = functionKeyOfCapability(c, onFromF10);
    if (key.n == 0) continue;
    keys.push_back({value, key});
  }
  return keys;
}

std::vector<TerminfoKey> terminfoKeys(const std::string& term) {
  TERMINAL* const previous = cur_term;
  int status = 0;
  // The descriptor only serves for the window size, which is not asked for.
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != OK) {
    set_curterm(previous);
    return {};
  }
  std::vector<TerminfoKey> keys = currentTerminfoKeys(term);
  TERMINAL* const mine = set_curterm(previous);
  // setupterm can keep the entry that is already current when name and descriptor match; mine is
  // then previous, which its owner still uses and which must not be freed.
  if (mine != previous) del_curterm(mine);
  return keys;
}

}  // namespace dimoria::platform
