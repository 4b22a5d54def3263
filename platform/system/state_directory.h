// The machine's own state, which belongs to this computer and not to a show
// (the sACN source's CID): $XDG_STATE_HOME/dimoria, else
// ~/.local/state/dimoria. A show copied to a backup machine does not take it
// along, so the two machines never send as the same source.
#pragma once

#include <optional>
#include <string>

namespace dimoria::platform {

// The directory the values give (null or empty = unset; a relative
// XDG_STATE_HOME is ignored, as the XDG rules say); nullopt when neither does.
std::optional<std::string> stateDirectoryFrom(const char* xdgStateHome, const char* home);

// The directory from the environment, created (mode 0700) when missing;
// empty when there is none or it cannot be made.
std::string machineStateDirectory();

}  // namespace dimoria::platform
