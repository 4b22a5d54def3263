// The show directory: where the data files, data sets, reports and
// dimoria.toml live. $DIMORIA_HOME when set, else $XDG_DATA_HOME/dimoria,
// else ~/.local/share/dimoria; created when missing.
#pragma once

#include <optional>
#include <string>

#include "platform/system/files.h"

namespace dimoria::platform {

// The directory named by the three variables' values (null or empty =
// unset; a relative XDG_DATA_HOME is ignored, as the XDG rules say);
// nullopt when none of them gives one.
std::optional<std::string> showDirectoryFrom(const char* dimoriaHome, const char* xdgDataHome,
                                             const char* home);

struct ShowDirectory {
  std::optional<std::string> path;  // set when the directory is usable
  std::string error;                // why not, for the fatal message
};

// Resolves the directory from the environment, creates it when missing and
// checks that it can be written.
ShowDirectory openShowDirectory(Files& files);

}  // namespace dimoria::platform
