/*
 * Collects the text of one report and passes the same text on to the printer as it comes. Writers
 * call check() between lines; it reads the operator's keys and the printer's status, and shows a
 * fault until a key answers it. The message functions draw on the window and leave the gathered
 * bytes alone. finish() comes last, as it ends the job and writes whatever has been gathered.
 */
#include "reports/report_output.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace dimoria::reports {

using platform::sjis;

namespace {

// The status position: on the message line, after the printing message.
constexpr int kCountOffset = 8;

}  // namespace

std::string reportFileName(std::string_view kind) {
  std::string name = "$KRB_";
  name += kind;
  name += ".PRN";
  return name;
}

std::string cueReportFileName(int p) {
  char name[32];
  // Programs are named from 1 with two digits: p = 1 gives $KRB_Q02.PRN.
  std::snprintf(name, sizeof name, "$KRB_Q%02d.PRN", p + 1);
  return name;
}

ReportOutput::ReportOutput(ui::TextScreen& screen, ui::Window& window, platform::Printer* printer)
    : screen_(screen), window_(window), printer_(printer) {}

void ReportOutput::line(std::string_view text) {
  bytes_.append(text);
  // Sends without looking at the status; that is left to the writers' calls of check().
  if (printer_ != nullptr) printer_->write(text);
}

void ReportOutput::separator() { line(std::string(76, '_') + "\r\n"); }

void ReportOutput::formFeed() { line("\f"); }

int ReportOutput::check() {
  if (printer_ == nullptr) return kPrinterReady;
  if (stopped_) return kReportStopped;
  // A key typed while the lines go out, or the one that answered a fault.
  std::optional<std::uint16_t> typed;
  for (;;) {
    // Takes one key at most, and none while the answer to a fault is still waiting to be looked
    // at.
    if (!typed && screen_.keyReady()) typed = screen_.readCommandKey();
    if (typed) {
      // The exchange empties `typed`, so a key other than Esc is used up and the status is read
      // next.
      if (std::exchange(typed, std::nullopt) == ui::kKeyEsc) {
        ui::clearMessage(screen_, window_);
        ui::showMessage(screen_, window_, sjis("中断しました"));
        screen_.refreshScreen();
        stopped_ = true;
        return kReportStopped;
      }
    }
    const std::uint8_t status = printer_->status();
    const char* fault = nullptr;
    // With several bits set only the first match is shown: time-out, then I/O error, then paper.
    if (status & platform::kPrinterTimeOut) {
      fault = "タイムアウト";
    } else if (status & platform::kPrinterIoError) {
      fault = "I/O エラー  ";
    } else if (status & platform::kPrinterOutOfPaper) {
      fault = "用紙切れ    ";
    }
    // Busy is no fault and is not waited for here; the writers stop only on kReportStopped and go
    // on otherwise.
    if (fault == nullptr)
      return (status & platform::kPrinterNotBusy) ? kPrinterReady : kPrinterBusy;
    ui::showErrorText(screen_, window_, sjis(fault));
    ui::runKeys(screen_, nullptr, [&](std::uint16_t key) {
      // Kept for the next turn of the loop, where Esc stops the report and another key has the
      // printer asked again.
      typed = key;
      return false;
    });
  }
}

void ReportOutput::showCount(int n, int width) {
  ui::selectWindow(screen_, window_);
  screen_.setForeground(screen_.scheme.messageColour);
  screen_.gotoXY(window_.messageColumn + kCountOffset, window_.lastInnerRow());
  screen_.print("%*d", width, n);
  screen_.refreshScreen();
}

void ReportOutput::showPrinting(bool output) {
  ui::clearMessage(screen_, window_);
  ui::showMessage(screen_, window_, sjis(output ? "出力中" : "印刷中"));
  screen_.refreshScreen();
}

void ReportOutput::showFinished() { ui::showFinished(screen_, window_); }

bool ReportOutput::finish(platform::Files& files, const std::string& directory,
                          const std::string& name) {
  // A spooled job that cannot be submitted is not reported: the queue was
  // checked before every line, and the file holds the report.
  if (printer_ != nullptr) printer_->endJob();
  return files.writeFileAtomic(files.pathFor(directory, name), bytes_.data(), bytes_.size());
}

}  // namespace dimoria::reports
