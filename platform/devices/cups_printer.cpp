/*
 * Gathers report bytes in memory and hands them to CUPS as one job when the report ends. Status is
 * asked of the queue on each call and translated by a separate function that makes no CUPS calls.
 */
#include "platform/devices/cups_printer.h"

#include <cups/cups.h>

#include <cstdlib>
#include <utility>

namespace dimoria::platform {
namespace {

constexpr int kStateStopped = 5;  // IPP printer-state: 3 idle, 4 processing, 5 stopped

// Tests each comma-separated reason by its beginning, so "media-empty-error" matches "media-empty"
// but a match in mid-word does not count.
bool hasReason(std::string_view reasons, std::string_view prefix) {
  std::size_t at = 0;
  while (at <= reasons.size()) {
    std::size_t end = reasons.find(',', at);
    if (end == std::string_view::npos) end = reasons.size();
    if (reasons.substr(at, end - at).starts_with(prefix)) return true;
    at = end + 1;
  }
  return false;
}

class CupsPrinter final : public Printer {
 public:
  explicit CupsPrinter(std::string queue) : queue_(std::move(queue)) {}

  std::uint8_t status() override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.c_str(), nullptr);
    if (dest == nullptr) return cupsQueueStatus(false, 0, false, {});
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    // The option strings belong to dest, so the byte is worked out before dest is freed. A missing
    // state counts as not stopped and a missing accepting flag as accepting.
    const std::uint8_t result =
        cupsQueueStatus(true, state != nullptr ? std::atoi(state) : 0,
                        accepting == nullptr || std::string_view(accepting) == "true",
                        reasons != nullptr ? reasons : "");
    cupsFreeDests(1, dest);
    return result;
  }

  void write(std::string_view bytes) override { job_.append(bytes); }

  bool endJob() override {
    if (job_.empty()) return true;
    // The buffer is emptied before CUPS is asked for anything, so a failed report is dropped and
    // never runs into the next one.
    const std::string bytes = std::exchange(job_, {});
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), "Dimoria report", 0, nullptr);
    if (id == 0) return false;
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), id, "report", CUPS_FORMAT_RAW,
                                  1) == HTTP_STATUS_CONTINUE;
    sent = sent && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) ==
                       HTTP_STATUS_CONTINUE;
    // The document is finished in every case, so the connection is left
    // ready for the next request.
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) == IPP_STATUS_OK;
    if (sent && finished) return true;
    // The job already exists on the server here, so it is cancelled rather than left behind
    // incomplete.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), id, 0);
    return false;
  }

 private:
  std::string queue_;
  std::string job_;
};

}  // namespace

std::uint8_t cupsQueueStatus(bool found, int printerState, bool accepting,
                             std::string_view reasons) {
  // The order decides when conditions overlap: a stopped queue without paper is an I/O error, and
  // "offline-report,media-empty" is out of paper, not a time-out.
  if (!found || printerState == kStateStopped || !accepting) return kPrinterIoError;
  if (hasReason(reasons, "media-empty") || hasReason(reasons, "media-needed")) {
    return kPrinterNotBusy | kPrinterOutOfPaper;
  }
  if (hasReason(reasons, "offline") || hasReason(reasons, "timed-out") ||
      hasReason(reasons, "connecting-to-device")) {
    return kPrinterTimeOut;
  }
  return kPrinterNotBusy | kPrinterSelected;
}

std::unique_ptr<Printer> makeCupsPrinter(const std::string& queue) {
  return std::make_unique<CupsPrinter>(queue);
}

}  // namespace dimoria::platform
