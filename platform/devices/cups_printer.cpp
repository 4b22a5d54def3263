#include "platform/devices/cups_printer.h"

namespace dimoria::platform {

// Not yet connected to CUPS: the queue is never ready.
std::unique_ptr<Printer> makeCupsPrinter(const std::string&) { return std::make_unique<NoPrinter>(); }

}  // namespace dimoria::platform
