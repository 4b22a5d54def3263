// A CUPS queue as the report printer: the lines of a report are gathered
// and submitted as one raw job when the report ends; the queue's state
// stands for the printer's status lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/devices/printer.h"

namespace dimoria::platform {

// The status byte for a queue: not found or stopped is an I/O error, a
// queue that wants paper is out of paper, one that cannot reach its
// device is a time-out; otherwise ready (jobs are spooled, so a queue that
// is printing is not busy for us).
std::uint8_t cupsQueueStatus(bool found, int printerState, bool accepting,
                             std::string_view reasons);

// The queue on the CUPS server the environment names (CUPS_SERVER,
// client.conf), as libcups finds it.
std::unique_ptr<Printer> makeCupsPrinter(const std::string& queue);

}  // namespace dimoria::platform
