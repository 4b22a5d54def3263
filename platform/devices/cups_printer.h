// A CUPS queue as the report printer.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/printer.h"

namespace dimoria::platform {

std::unique_ptr<Printer> makeCupsPrinter(const std::string& queue);

}  // namespace dimoria::platform
