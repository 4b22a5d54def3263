/*
 * Chooses a path from two values without touching the disk, then machineStateDirectory() creates
 * it level by level from the environment's values.
 */
#include "platform/system/state_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace dimoria::platform {

std::optional<std::string> stateDirectoryFrom(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/')
    return std::string(xdgStateHome) + "/dimoria";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/dimoria";
  return std::nullopt;
}

std::string machineStateDirectory() {
  const auto path = stateDirectoryFrom(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!path) return {};
  // Each missing parent in turn, the way mkdir -p does.
  for (std::size_t at = 1; at <= path->size(); ++at) {
    // Starting at 1 passes over the leading slash: /a/b makes /a, then /a/b.
    if (at != path->size() && (*path)[at] != '/') continue;
    const std::string part = path->substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return {};
  }
  struct stat st {};
  // mkdir reports EEXIST for a plain file too, so the finished path must prove to be a directory.
  if (::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return *path;
}

}  // namespace dimoria::platform
