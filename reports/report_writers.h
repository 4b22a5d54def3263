// The six report writers. Each writes its heading, its lines and, when it
// ran to its end, the separator, the form feed and "終了しました"; the
// printer status check before each item lets the operator stop it.
#pragma once

#include <string>

#include "data/show.h"
#include "reports/report_output.h"

namespace dimoria::reports {

// The scene names (dump false) or the full level dump (dump true) of up to
// `count` used scenes numbered `top` and above, in number order. `output`
// (switch X) shows "出力中" instead of "印刷中".
void writeSceneReport(ReportOutput& out, data::Show& show, int top, int count, bool dump,
                      bool output);
// Chases first to last (0-based, both included); empty chases are left out.
void writeChaseReport(ReportOutput& out, data::Show& show, int first, int last, bool output);
// Lines first to last of cue program p (0 to 15), loaded into half 0.
void writeCueReport(ReportOutput& out, data::Show& show, int p, int first, int last, bool output);
// The weekly timer program up to its first free line.
void writeTimerReport(ReportOutput& out, data::Show& show, bool output);
// The 512 DMX outputs of the stored patch; always "印刷中".
void writePatchReport(ReportOutput& out, data::Show& show);

// The report line of line b of half 0 as cue program p, "\r\n" included.
std::string cueReportLine(data::Show& show, int p, int b);

}  // namespace dimoria::reports
