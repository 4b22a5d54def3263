// Where the lines of one report go: the report file's bytes, gathered and
// written whole when the report ends, and the printer, line by line. The
// printer status check between lines lets the operator stop a report with
// Esc and answer printer problems.
#pragma once

#include <string>
#include <string_view>

#include "platform/devices/printer.h"
#include "platform/system/files.h"
#include "ui/text_screen.h"
#include "ui/window.h"

namespace dimoria::reports {

// Results of the printer status check.
inline constexpr int kPrinterReady = 0;
inline constexpr int kReportStopped = 1;
inline constexpr int kPrinterBusy = 2;

// The file name of a report kind ("SCN", "SDP", "CHS", "TPR", "PAT").
std::string reportFileName(std::string_view kind);
// The file name of the report of cue program p (0 to 15).
std::string cueReportFileName(int p);

class ReportOutput {
 public:
  // `printer` is null when nothing may reach a printer (switch X); the
  // status check then never stops the report.
  ReportOutput(ui::TextScreen& screen, ui::Window& window, platform::Printer* printer);

  // One line, "\r\n" included: kept for the file, sent to the printer.
  void line(std::string_view text);
  // 76 underscores and a line end.
  void separator();
  // The form feed that ends a complete report.
  void formFeed();

  // The printer status check: Esc stops the report (result kReportStopped,
  // and every later check gives it too); a printer fault is shown until
  // the operator presses a key, then checked again; otherwise ready or
  // busy.
  int check();
  bool stopped() const { return stopped_; }

  // "%*d" of n at the window's status position, after the printing message.
  void showCount(int n, int width);
  // "印刷中", or "出力中" when `output` (switch X).
  void showPrinting(bool output);
  void showFinished();

  // Writes the gathered bytes as `directory/name`, replacing the old file
  // in one step, and ends the printer's job. False when the file could not
  // be written (the printer has its lines all the same).
  bool finish(platform::Files& files, const std::string& directory, const std::string& name);

  const std::string& bytes() const { return bytes_; }
  ui::TextScreen& screen() { return screen_; }
  ui::Window& window() { return window_; }

 private:
  ui::TextScreen& screen_;
  ui::Window& window_;
  platform::Printer* printer_;
  std::string bytes_;
  bool stopped_ = false;
};

}  // namespace dimoria::reports
