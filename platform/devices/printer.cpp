/*
 * Prints through a non-blocking descriptor that is opened on demand. `write()` queues bytes in
 * `pending_` and `flush()` sends as many as the device takes; `status()` flushes first and only
 * then asks the kernel for the port lines. What was not taken stays queued, even when the
 * descriptor is closed and opened again.
 */
#include "platform/devices/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/devices/cups_printer.h"
#include "platform/devices/timed_write.h"

namespace dimoria::platform {
namespace {

// How long one write may wait for the device to take bytes; what is left
// then waits for the operator's retry.
constexpr std::chrono::milliseconds kWriteWait{1000};

}  // namespace

LpPrinter::LpPrinter(std::string path) : path_(std::move(path)) {}

LpPrinter::~LpPrinter() { close(); }

bool LpPrinter::open() {
  if (fd_ >= 0) return true;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd_ >= 0;
}

void LpPrinter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint8_t LpPrinter::statusFromPort(int portStatus) {
  // The kernel's busy, paper-out and select bits sit at the same positions as the BIOS ones, so a
  // mask is enough.
  std::uint8_t bios = static_cast<std::uint8_t>(
      portStatus & (kPrinterNotBusy | kPrinterOutOfPaper | kPrinterSelected));
  if ((portStatus & LP_PERRORP) == 0) bios |= kPrinterIoError;
  return bios;
}

bool LpPrinter::flush() {
  if (pending_.empty()) return true;
  if (!open()) return false;
  const WriteResult r = writeWithin(fd_, reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                    pending_.size(), kWriteWait);
  // Only the accepted bytes go, so a retry continues where this write stopped and repeats nothing.
  pending_.erase(0, r.written);
  if (r.outcome == WriteOutcome::Gone || r.outcome == WriteOutcome::Failed) close();
  return pending_.empty();
}

std::uint8_t LpPrinter::status() {
  if (!open()) return kPrinterIoError;
  // `flush()` closes a lost device, so a descriptor still open here means that it is merely not
  // taking bytes.
  if (!flush()) return fd_ >= 0 ? kPrinterTimeOut : kPrinterIoError;
  int port = 0;
  if (::ioctl(fd_, LPGETSTATUS, &port) == 0) return statusFromPort(port);
  // No status lines to read (a FIFO or a file): open means ready.
  if (errno == ENOTTY || errno == EINVAL) return kPrinterNotBusy | kPrinterSelected;
  close();
  return kPrinterIoError;
}

void LpPrinter::write(std::string_view bytes) {
  pending_.append(bytes);
  flush();
}

std::unique_ptr<Printer> makePrinter(const Config::Printer& config) {
  switch (config.kind) {
    case PrinterKind::Device: return std::make_unique<LpPrinter>(config.target);
    case PrinterKind::Cups: return makeCupsPrinter(config.target);
    case PrinterKind::None: break;
  }
  return std::make_unique<NoPrinter>();
}

}  // namespace dimoria::platform
