// Runs a configured outside command (the external utility, the floppy
// format) without a shell: the command text is split into words, with
// single and double quotes and backslashes as in a shell, and the first word
// is looked up along PATH. No expansion of variables, globs or other shell
// syntax takes place, so nothing in the text is ever run as shell code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dimoria::platform {

// The words of a command text; nullopt for an unterminated quote or a
// trailing backslash.
std::optional<std::vector<std::string>> splitCommand(const std::string& text);

// Runs the command on the current terminal and waits for it. The child
// inherits standard input, output and error only. The result is
// its exit code (128 + the signal number when a signal ended it); nullopt
// when the text is empty or malformed or the program cannot be started.
std::optional<int> runCommand(const std::string& text);

}  // namespace dimoria::platform
