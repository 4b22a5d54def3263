// The printer that reports go to. Its status is the status byte of the PC's
// BIOS printer service, whatever stands behind it: an lp character device
// (its parallel-port status lines), a CUPS queue (its state) or nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/config/config.h"

namespace dimoria::platform {

// Status bits.
inline constexpr std::uint8_t kPrinterTimeOut = 0x01;
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;

class Printer {
 public:
  virtual ~Printer() = default;
  // The status byte now; ready is kPrinterNotBusy without an error bit.
  virtual std::uint8_t status() = 0;
  // Sends bytes to the printer. Bytes that cannot be delivered now are
  // kept and tried again by the next status() or write(); until then the
  // status shows a time-out.
  virtual void write(std::string_view bytes) = 0;
  // The report is complete: a spooling printer submits what it was given
  // as one job; false when the job could not be submitted. Nothing for a
  // printer that prints as it goes.
  virtual bool endJob() { return true; }
};

// `printer.device = "none"`: never ready.
class NoPrinter final : public Printer {
 public:
  std::uint8_t status() override { return 0; }
  void write(std::string_view) override {}
};

// For tests: a status the test sets and a record of every byte and job.
class SimPrinter final : public Printer {
 public:
  std::uint8_t status() override {
    if (statusSequence.empty()) return statusByte;
    const std::uint8_t next = statusSequence.front();
    statusSequence.pop_front();
    return next;
  }
  void write(std::string_view bytes) override {
    received.append(bytes);
    if (onWrite) onWrite();
  }
  bool endJob() override {
    ++jobs;
    return true;
  }

  // Runs after each write: a test's printer that takes time per line.
  std::function<void()> onWrite;
  // Answered first, one a call, before statusByte.
  std::deque<std::uint8_t> statusSequence;
  std::uint8_t statusByte = kPrinterNotBusy | kPrinterSelected;
  std::string received;
  int jobs = 0;
};

// An lp character device (/dev/lp0, /dev/usb/lp0) or anything that can be
// opened for writing in its place, a FIFO or a file. The device is opened
// at the first status() or write() and again after it went away; the
// status comes from the kernel's LPGETSTATUS, and a device that has no
// such call (a FIFO, a file) is ready whenever it is open.
class LpPrinter final : public Printer {
 public:
  explicit LpPrinter(std::string path);
  ~LpPrinter() override;
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;

  std::uint8_t status() override;
  void write(std::string_view bytes) override;

  // The BIOS status byte of a parallel port's status register as the
  // kernel gives it: busy, paper-out and select are carried as they are,
  // the error line is active low and inverted here.
  static std::uint8_t statusFromPort(int portStatus);

 private:
  bool open();
  void close();
  // Sends the bytes still waiting; false when some are left.
  bool flush();

  std::string path_;
  int fd_ = -1;
  std::string pending_;
};

// The printer that `printer.device` names.
std::unique_ptr<Printer> makePrinter(const Config::Printer& config);

}  // namespace dimoria::platform
