#include "platform/system/show_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dimoria::platform {
namespace {

bool set(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

std::optional<std::string> showDirectoryFrom(const char* dimoriaHome, const char* xdgDataHome,
                                             const char* home) {
  if (set(dimoriaHome)) return std::string(dimoriaHome);
  if (set(xdgDataHome) && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/dimoria";
  if (set(home)) return std::string(home) + "/.local/share/dimoria";
  return std::nullopt;
}

ShowDirectory openShowDirectory(Files& files) {
  ShowDirectory result;
  const auto path = showDirectoryFrom(std::getenv("DIMORIA_HOME"), std::getenv("XDG_DATA_HOME"),
                                      std::getenv("HOME"));
  if (!path) {
    result.error = "no show directory: neither DIMORIA_HOME, XDG_DATA_HOME nor HOME is set";
    return result;
  }
  if (!files.createDirectory(*path)) {
    result.error = *path + ": cannot be created";
    return result;
  }
  if (::access(path->c_str(), W_OK | X_OK) != 0) {
    result.error = *path + ": cannot be written (" + std::strerror(errno) + ")";
    return result;
  }
  result.path = *path;
  return result;
}

}  // namespace dimoria::platform
