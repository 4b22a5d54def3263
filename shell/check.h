// dimoria --check: where the console would find its show and its
// configuration, and what each transport would send and receive, printed
// without touching the terminal, the show directory or the network.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/config/config.h"
#include "platform/system/files.h"

namespace dimoria::shell {

// One line a service: the DMX output and input, the contacts, MIDI, the
// serial ports, the printer, the floppy directory and the utility.
std::vector<std::string> describeConfig(const platform::Config& config);

// The file the console reads for a show directory (or for none: only
// $DIMORIA_CONFIG can name one then); empty when there is none to read.
std::string configFileFor(const std::optional<std::string>& showDirectory);

// Prints the resolved show directory, the configuration file and every
// service to `out`; 0, or 1 with the configuration error on `err`.
int runCheck(platform::Files& files, std::ostream& out, std::ostream& err);

}  // namespace dimoria::shell
